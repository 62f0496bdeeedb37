#include "app/data_folder_lock.h"

#include <cerrno>
#include <cstring>
#include <string>
#include <system_error>
#include <utility>

#ifndef _WIN32
#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>
#endif

namespace kestrelrun {

#ifndef _WIN32

std::optional<DataFolderLock> DataFolderLock::acquire(const std::filesystem::path& folder, std::string& problem) {
    std::error_code ec;
    std::filesystem::create_directories(folder, ec);
    const std::filesystem::path file = folder / kFileName;
    // The file stays behind after the game ends; only the kernel's lock on it counts, and the kernel
    // lets go of it when the process ends, even on kill -9, so there is never a stale lock to clear.
    const int fd = ::open(file.c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0644);
    if (fd < 0) {
        // A folder we cannot lock is one we could hardly save into either; the store will say so.
        problem = "cannot create " + file.string() + ": " + std::strerror(errno);
        return DataFolderLock(-1);
    }
    if (::flock(fd, LOCK_EX | LOCK_NB) != 0) {
        const int why = errno;
        char text[32] = {};
        const ssize_t got = ::pread(fd, text, sizeof text - 1, 0);
        ::close(fd);
        std::string holder;
        if (got > 0) {
            for (ssize_t i = 0; i < got && text[i] >= '0' && text[i] <= '9'; ++i) holder += text[i];
        }
        if (why == EWOULDBLOCK) {
            problem = "the data folder " + folder.string() + " is in use by another running Kestrel Run" +
                      (holder.empty() ? std::string() : " (process " + holder + ")");
            return std::nullopt;
        }
        // A file system without locks (some network shares) should not keep the game from starting.
        problem = "cannot lock " + file.string() + ": " + std::strerror(why);
        return DataFolderLock(-1);
    }
    const std::string pid = std::to_string(::getpid()) + "\n";
    if (::ftruncate(fd, 0) == 0) {
        [[maybe_unused]] const ssize_t written = ::pwrite(fd, pid.data(), pid.size(), 0);
    }
    return DataFolderLock(fd);
}

DataFolderLock::~DataFolderLock() {
    if (fd_ >= 0) ::close(fd_);
}

#else

std::optional<DataFolderLock> DataFolderLock::acquire(const std::filesystem::path&, std::string&) {
    return DataFolderLock(-1);
}

DataFolderLock::~DataFolderLock() = default;

#endif

DataFolderLock::DataFolderLock(DataFolderLock&& other) noexcept : fd_(std::exchange(other.fd_, -1)) {}

DataFolderLock& DataFolderLock::operator=(DataFolderLock&& other) noexcept {
    if (this != &other) {
        DataFolderLock gone(std::move(*this));
        fd_ = std::exchange(other.fd_, -1);
    }
    return *this;
}

}  // namespace kestrelrun
