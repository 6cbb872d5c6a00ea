#include "app/config/binding_utils.h"
#include "app/config/service_registry.h"

#include <QTest>

namespace {

struct Log {
    QStringList events;
};

struct Controller {
    Controller(Log &log, QString name)
        : log(log)
        , name(std::move(name))
    {
    }
    ~Controller() { log.events.append(u"deleted "_qs + name); }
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
    void putFreshGivesAFreshControllerEachTime()
    {
        Log log;
        ServiceRegistry registry;
        putFresh<Controller>(registry, [&log] { return std::make_unique<Controller>(log, u"A"_qs); });
        QVERIFY(log.events.isEmpty()); // built at the first look-up, not before
        Controller *first = registry.find<Controller>();
        QCOMPARE(first->name, u"A"_qs);
        QCOMPARE(registry.find<Controller>(), first);

        putFresh<Controller>(registry, [&log] { return std::make_unique<Controller>(log, u"B"_qs); });
        QCOMPARE(log.events, (QStringList{u"init A"_qs, u"close A"_qs, u"deleted A"_qs}));
        QCOMPARE(registry.find<Controller>()->name, u"B"_qs);
    }

    void recreatableEntriesAreBuiltAgainAfterRemoval()
    {
        ServiceRegistry registry;
        int built = 0;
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
        Log log;
        ServiceRegistry registry;
        Controller *c = registry.put(std::make_unique<Controller>(log, u"P"_qs));
        QCOMPARE(registry.find<Controller>(), c);
        QVERIFY(registry.remove<Controller>());
        QVERIFY(!registry.isRegistered<Controller>());
        QCOMPARE(registry.find<Controller>(), nullptr);
        QCOMPARE(log.events, (QStringList{u"init P"_qs, u"close P"_qs, u"deleted P"_qs}));
    }

    void detachClosesAndHandsOverOwnership()
    {
        Log log;
        ServiceRegistry registry;
        Controller *c = registry.put(std::make_unique<Controller>(log, u"D"_qs));
        std::shared_ptr<void> owned = registry.detach(c);
        QVERIFY(owned);
        QVERIFY(!registry.holds(c));
        QCOMPARE(log.events.last(), u"close D"_qs);
        owned.reset();
        QCOMPARE(log.events.last(), u"deleted D"_qs);
        QVERIFY(!registry.detach(c));
    }
};

QTEST_APPLESS_MAIN(ServiceRegistryTest)
#include "service_registry_test.moc"
