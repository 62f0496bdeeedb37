#pragma once
// Temporary interface; replaced by the real store.
#include <filesystem>
#include <map>
#include <string>
#include <string_view>
#include <variant>
namespace engine {
class SettingsStore {
public:
    SettingsStore() = default;
    explicit SettingsStore(std::filesystem::path) {}
    int getInt(std::string_view key, int fallback = 0) const {
        auto it = v_.find(std::string(key));
        return it != v_.end() && std::holds_alternative<int>(it->second) ? std::get<int>(it->second) : fallback;
    }
    float getFloat(std::string_view key, float fallback = 0) const {
        auto it = v_.find(std::string(key));
        return it != v_.end() && std::holds_alternative<float>(it->second) ? std::get<float>(it->second) : fallback;
    }
    std::string getString(std::string_view key, std::string_view fallback = "") const {
        auto it = v_.find(std::string(key));
        return it != v_.end() && std::holds_alternative<std::string>(it->second) ? std::get<std::string>(it->second)
                                                                                 : std::string(fallback);
    }
    void setInt(std::string_view k, int v) { v_[std::string(k)] = v; }
    void setFloat(std::string_view k, float v) { v_[std::string(k)] = v; }
    void setString(std::string_view k, std::string_view v) { v_[std::string(k)] = std::string(v); }
    bool hasKey(std::string_view k) const { return v_.count(std::string(k)) > 0; }
    void deleteKey(std::string_view k) { v_.erase(std::string(k)); }
    void deleteAll() { v_.clear(); }
    void flush() {}
private:
    std::map<std::string, std::variant<int, float, std::string>> v_;
};
}  // namespace engine
