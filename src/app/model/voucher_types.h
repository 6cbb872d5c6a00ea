#pragma once

#include "app/utils/choices.h"
#include "named_record.h"

#include <QHash>

// A back-office voucher type.
// (Formerly `VoucherTypes`: it is one.)
struct VoucherType : NamedRecord<VoucherType, MemberOrder::nameFirst> {
    // As a list to choose from: key the id's text, label the name. A type without an id is left out; a
    // later type with an id already listed names it, in the first one's place.
    static Choices choices(const QList<VoucherType> &types, Choices options = {})
    {
        QHash<QString, qsizetype> at;
        for (const VoucherType &type : types) {
            if (!type.id)
                continue;
            const QString key = QString::number(*type.id);
            const QString label = type.name.value_or(QString());
            if (const auto found = at.constFind(key); found != at.cend()) {
                options[*found].second = label;
            } else {
                at.insert(key, options.size());
                options.append({key, label});
            }
        }
        return options;
    }
};
