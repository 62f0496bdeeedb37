#pragma once
// One running game per data folder: two instances writing one settings store would each keep their
// own copy of the player's progress in memory and overwrite the other's rewards.

#include <filesystem>
#include <optional>
#include <string>

namespace kestrelrun {

class DataFolderLock {
public:
    // Takes the folder (creating it). Gives nothing when another instance holds it, with `problem`
    // naming that process when it is known. Where no lock can be taken at all (no lock file can be
    // made, the file system has no locks) it gives a lock that holds nothing and sets `problem` for a
    // warning. The lock goes with the process, however it ends.
    static std::optional<DataFolderLock> acquire(const std::filesystem::path& folder, std::string& problem);

    DataFolderLock(DataFolderLock&& other) noexcept;
    DataFolderLock& operator=(DataFolderLock&& other) noexcept;
    DataFolderLock(const DataFolderLock&) = delete;
    DataFolderLock& operator=(const DataFolderLock&) = delete;
    ~DataFolderLock();

    static constexpr const char* kFileName = "kestrelrun.lock";

private:
    explicit DataFolderLock(int fd) : fd_(fd) {}
    int fd_ = -1;
};

}  // namespace kestrelrun
