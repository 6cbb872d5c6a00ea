#pragma once

#include <QList>
#include <QSet>

// The ticks of a list: a set, with the order they were made kept beside it. The lists key them by what
// names a row for good: a voucher's id, a master's name.
template <typename Key> class Ticks {
public:
    bool contains(const Key &key) const { return m_set.contains(key); }
    qsizetype count() const { return m_order.size(); }
    bool isEmpty() const { return m_order.isEmpty(); }
    // In the order they were made.
    const QList<Key> &inOrder() const { return m_order; }

    // Ticks the key, or takes its tick away; whether it is ticked now.
    bool toggle(const Key &key)
    {
        if (m_set.remove(key)) {
            m_order.removeOne(key);
            return false;
        }
        m_set.insert(key);
        m_order.append(key);
        return true;
    }
    // Ticks the key if it is not.
    void tick(const Key &key)
    {
        if (!m_set.contains(key)) {
            m_set.insert(key);
            m_order.append(key);
        }
    }
    void clear()
    {
        m_set.clear();
        m_order.clear();
    }
    // Keeps the ticks that pass (in their order); whether any went.
    template <typename Keep> bool keepOnly(Keep keep)
    {
        QList<Key> kept;
        kept.reserve(m_order.size());
        for (const Key &key : std::as_const(m_order)) {
            if (keep(key))
                kept.append(key);
        }
        if (kept.size() == m_order.size())
            return false;
        m_order = std::move(kept);
        m_set = QSet<Key>(m_order.cbegin(), m_order.cend());
        return true;
    }

private:
    QSet<Key> m_set;
    QList<Key> m_order;
};
