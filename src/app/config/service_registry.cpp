/*
 * Holds the type-independent half of the registry, where close hooks run while their instance is
 * still alive.
 */
#include "service_registry.h"

ServiceRegistry::~ServiceRegistry()
{
    // Entries with a close hook are told before they go.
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
    // Taken out first, so the close hook runs after the entry is emptied or erased, and the
    // instance dies on return.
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
