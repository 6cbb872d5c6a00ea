#pragma once

#include <QObject>
#include <QVariant>

#include <memory>

class Navigator;

struct DetailsBinding {
    // The route's argument is the company's business key; every visit gets a fresh form.
    static std::unique_ptr<QObject> dependencies(Navigator &navigator, const QVariant &argument);
};
