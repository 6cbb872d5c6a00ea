#pragma once

#include <functional>
#include <memory>
#include <typeindex>
#include <unordered_map>

// A type-keyed registry of the application's services (route controllers belong to the navigator's
// stack entries, never to the registry). An instance is owned by the registry; a lazy entry is built on
// its first look-up.
class ServiceRegistry {
public:
    ServiceRegistry() = default;
    ServiceRegistry(const ServiceRegistry &) = delete;
    ServiceRegistry &operator=(const ServiceRegistry &) = delete;
    ~ServiceRegistry();

    // Registers a built instance, replacing any earlier T.
    template <typename T> T *put(std::unique_ptr<T> instance)
    {
        T *raw = instance.get();
        remove<T>();
        Entry &entry = m_entries[std::type_index(typeid(T))];
        entry = Entry{};
        if constexpr (requires(T & t) { t.onInit(); })
            raw->onInit();
        entry.instance = std::shared_ptr<void>(std::move(instance));
        entry.close = closer<T>();
        return raw;
    }

    // Registers a builder run at the first look-up. A recreatable entry keeps its builder when the
    // instance is removed, so a later look-up builds a new one.
    template <typename T> void lazyPut(std::function<std::unique_ptr<T>()> builder, bool recreatable = false)
    {
        remove<T>();
        Entry &entry = m_entries[std::type_index(typeid(T))];
        entry = Entry{};
        entry.builder = [builder = std::move(builder)]() -> std::shared_ptr<void> {
            std::unique_ptr<T> built = builder();
            if constexpr (requires(T & t) { t.onInit(); }) {
                if (built)
                    built->onInit();
            }
            return std::shared_ptr<void>(std::move(built));
        };
        entry.close = closer<T>();
        entry.recreatable = recreatable;
    }

    // The registered T, built now if it was registered lazily; nullptr when there is none.
    template <typename T> T *find()
    {
        const auto it = m_entries.find(std::type_index(typeid(T)));
        if (it == m_entries.end())
            return nullptr;
        Entry &entry = it->second;
        if (!entry.instance && entry.builder)
            entry.instance = entry.builder();
        return static_cast<T *>(entry.instance.get());
    }

    template <typename T> bool isRegistered() const { return m_entries.contains(std::type_index(typeid(T))); }

    // Whether the T exists now (a lazy entry not looked up yet, or removed, does not).
    template <typename T> bool isBuilt() const
    {
        const auto it = m_entries.find(std::type_index(typeid(T)));
        return it != m_entries.end() && it->second.instance;
    }

    // Deletes the T (its onClose runs first). A recreatable entry stays registered without an instance.
    template <typename T> bool remove() { return removeEntry(std::type_index(typeid(T))); }

private:
    struct Entry {
        std::function<std::shared_ptr<void>()> builder;
        std::shared_ptr<void> instance;
        std::function<void(void *)> close;
        bool recreatable = false;
    };

    template <typename T> static std::function<void(void *)> closer()
    {
        if constexpr (requires(T & t) { t.onClose(); })
            return [](void *p) { static_cast<T *>(p)->onClose(); };
        else
            return {};
    }

    bool removeEntry(std::type_index type);

    std::unordered_map<std::type_index, Entry> m_entries;
};
