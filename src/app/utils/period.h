#pragma once

#include <QDate>

#include <optional>

// A period's two ends, kept in order: setting one end past the other moves the other to it.
namespace period {

inline void setStart(std::optional<QDate> &from, std::optional<QDate> &to, QDate date)
{
    from = date;
    if (to && *to < date)
        to = date;
}

inline void setEnd(std::optional<QDate> &from, std::optional<QDate> &to, QDate date)
{
    to = date;
    if (from && *from > date)
        from = date;
}

} // namespace period

// The period a form holds: either end may be unset until chosen; setting one end past the other moves
// the other to it.
struct Period {
    std::optional<QDate> from;
    std::optional<QDate> to;

    void setFrom(QDate date) { period::setStart(from, to, date); }
    void setTo(QDate date) { period::setEnd(from, to, date); }
    void clear()
    {
        from.reset();
        to.reset();
    }
    bool isWhole() const { return from && to; }
    // For QML: an invalid date for an unset end.
    QDate fromValue() const { return from.value_or(QDate()); }
    QDate toValue() const { return to.value_or(QDate()); }
};
