#pragma once

#include <QString>
#include <QStringView>

#include <optional>

// An exact decimal number, as the books keep amounts, quantities and rates: never a double, so 0.1 + 0.2
// is 0.3 and 2,360.00 equals 2360. Nine decimal places are kept; a number written with more than that
// (other than trailing zeros) is not read.
class Decimal {
public:
    Decimal() = default;

    // Reads the number a figure of Tally's or the back office's begins with: an optional sign, digits with
    // or without thousands separators and one decimal point, white space and a currency sign before it
    // allowed ("-1180.00", " 200.00 MTR", "1,180.50", "-\u20B9 8000"). In a foreign-currency amount
    // ("-$ 100 @ \u20B9 80/$ = -\u20B9 8000") the figure after the last '=' is the one read. rest, when
    // given, gets what follows the number (" MTR", "/Nos"). Nothing when there is no number.
    static std::optional<Decimal> read(QStringView text, QStringView *rest = nullptr);

    Decimal operator+(const Decimal &other) const { return fromUnits(m_units + other.m_units); }
    Decimal &operator+=(const Decimal &other)
    {
        m_units += other.m_units;
        return *this;
    }
    Decimal operator-() const { return fromUnits(-m_units); }
    bool operator==(const Decimal &other) const { return m_units == other.m_units; }
    bool operator<(const Decimal &other) const { return m_units < other.m_units; }
    bool isZero() const { return m_units == 0; }

    // "-2360.00": at least two decimal places, more only as the value needs them.
    QString plain() const;
    // "-2,360.00": the same with thousands separators, as amounts are shown.
    QString grouped() const;

private:
    static constexpr int places = 9;
    static Decimal fromUnits(__int128 units)
    {
        Decimal d;
        d.m_units = units;
        return d;
    }
    QString text(bool separators) const;

    __int128 m_units = 0; // in 10^-9
};
