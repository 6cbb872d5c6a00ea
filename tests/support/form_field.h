#pragma once

#include <QByteArray>
#include <QString>
#include <QUrlQuery>

#include <string>

// One field of a form body as the server got it, decoded.
inline QByteArray formField(const std::string &body, const QString &name)
{
    const QUrlQuery query(QString::fromUtf8(QByteArray::fromStdString(body)).replace(u'+', u' '));
    return query.queryItemValue(name, QUrl::FullyDecoded).toUtf8();
}
