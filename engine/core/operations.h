#pragma once
// Operations callable by name: timers (invoke, invokeRepeating), named messages and animation
// events reach a component through the table its type registers:
//
//   static void registerOperations(engine::OperationTableBuilder<Hero>& ops) {
//       ops.add("IncreaseStamina", &Hero::IncreaseStamina);
//   }
//
// Operations take no argument, except string-argument ones (animation events such as
// EnableBatCollider("on")), registered with addWithString.

#include <functional>
#include <string>
#include <string_view>
#include <type_traits>
#include <vector>

namespace engine {

class Component;

class OperationTable {
public:
    using Call = std::function<void(Component&)>;
    using StringCall = std::function<void(Component&, std::string_view)>;

    const Call* find(std::string_view name) const {
        for (const auto& e : entries_) {
            if (e.name == name) return &e.call;
        }
        return nullptr;
    }
    const StringCall* findWithString(std::string_view name) const {
        for (const auto& e : stringEntries_) {
            if (e.name == name) return &e.call;
        }
        return nullptr;
    }
    void add(std::string name, Call call) { entries_.push_back({std::move(name), std::move(call)}); }
    void addWithString(std::string name, StringCall call) {
        stringEntries_.push_back({std::move(name), std::move(call)});
    }

private:
    struct Entry {
        std::string name;
        Call call;
    };
    struct StringEntry {
        std::string name;
        StringCall call;
    };
    std::vector<Entry> entries_;
    std::vector<StringEntry> stringEntries_;
};

template <class T>
class OperationTableBuilder {
public:
    explicit OperationTableBuilder(OperationTable& table) : table_(table) {}

    template <class Base>
    void add(std::string name, void (Base::*method)()) {
        table_.add(std::move(name), [method](Component& c) { (static_cast<T&>(c).*method)(); });
    }
    template <class Base, class Arg>
    void addWithString(std::string name, void (Base::*method)(Arg)) {
        table_.addWithString(std::move(name),
                             [method](Component& c, std::string_view s) {
                                 // A method taking `const std::string&` gets a real string to bind to.
                                 (static_cast<T&>(c).*method)(std::decay_t<Arg>(s));
                             });
    }

private:
    OperationTable& table_;
};

}  // namespace engine
