#include "service_registry.h"

ServiceRegistry::~ServiceRegistry()
{
    // Route controllers (the entries with a close hook) go before the services they use.
    for (auto &[type, entry] : m_entries) {
        if (entry.close && entry.instance) {
            std::shared_ptr<void> instance = std::move(entry.instance);
            entry.close(instance.get());
        }
    }
    m_entries.clear();
}

bool ServiceRegistry::removeEntry(std::type_index type)
{
    const auto it = m_entries.find(type);
    if (it == m_entries.end())
        return false;
    std::shared_ptr<void> instance = std::move(it->second.instance);
    const auto close = it->second.close;
    if (it->second.recreatable && it->second.builder)
        it->second.instance.reset();
    else
        m_entries.erase(it);
    if (instance && close)
        close(instance.get());
    return true;
}

std::shared_ptr<void> ServiceRegistry::detach(const void *instance)
{
    for (auto it = m_entries.begin(); it != m_entries.end(); ++it) {
        if (it->second.instance.get() != instance)
            continue;
        std::shared_ptr<void> owned = std::move(it->second.instance);
        const auto close = it->second.close;
        if (!(it->second.recreatable && it->second.builder))
            m_entries.erase(it);
        if (close)
            close(owned.get());
        return owned;
    }
    return {};
}

bool ServiceRegistry::holds(const void *instance) const
{
    for (const auto &[type, entry] : m_entries) {
        if (entry.instance.get() == instance)
            return true;
    }
    return false;
}
