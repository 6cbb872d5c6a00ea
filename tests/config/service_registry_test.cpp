/*
 * Checks how long registry entries live: built at the first find, kept between finds, then after
 * removal either built again or gone, depending on how they were registered. Closable writes its
 * lifecycle calls to a Log, so their order can be compared.
 */
#include "app/config/service_registry.h"

#include <QTest>

namespace {

struct Log {
    QStringList events;
};

struct Closable {
    Closable(Log &log, QString name)
        : log(log)
        , name(std::move(name))
    {
    }
    ~Closable() { log.events.append(u"deleted "_qs + name); }
    void onInit() { log.events.append(u"init "_qs + name); }
    void onClose() { log.events.append(u"close "_qs + name); }
    Log &log;
    QString name;
};

struct Service {
    int serial = 0;
};

} // namespace

class ServiceRegistryTest : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void recreatableEntriesAreBuiltAgainAfterRemoval()
    {
        ServiceRegistry registry;
        int built = 0;
        // The counter becomes the serial: 0 before any find, 1 for both finds, 2 once removal
        // forces a new build.
        registry.lazyPut<Service>([&built] { return std::make_unique<Service>(Service{++built}); }, true);
        QCOMPARE(built, 0);
        QCOMPARE(registry.find<Service>()->serial, 1);
        QCOMPARE(registry.find<Service>()->serial, 1);
        QVERIFY(registry.remove<Service>());
        QVERIFY(registry.isRegistered<Service>());
        QCOMPARE(registry.find<Service>()->serial, 2);
    }

    void plainEntriesAreGoneAfterRemoval()
    {
        // Declared before the registry so that it is destroyed after it, since ~Closable still
        // writes here.
        Log log;
        ServiceRegistry registry;
        Closable *c = registry.put(std::make_unique<Closable>(log, u"P"_qs));
        QCOMPARE(registry.find<Closable>(), c);
        QVERIFY(registry.remove<Closable>());
        QVERIFY(!registry.isRegistered<Closable>());
        QCOMPARE(registry.find<Closable>(), nullptr);
        QCOMPARE(log.events, (QStringList{u"init P"_qs, u"close P"_qs, u"deleted P"_qs}));
    }
};

QTEST_APPLESS_MAIN(ServiceRegistryTest)
#include "service_registry_test.moc"
