/*
 * Drives Navigator through pushes, replacements and returns, and checks what happens to the
 * controllers on its stack. Apart from the route table check, the tests build their own Navigator
 * from a registry and a short route list, whose controllers append "close" and their key to a list
 * held by the test. Comparing that list with the expected one shows which controllers closed, in
 * which order and how often. The list is declared before the Navigator, so it outlives it.
 */
#include "app/app_pages.h"
#include "app/config/binding_utils.h"
#include "app/routes/navigator.h"
#include "app/routes/route_controller.h"

#include <QPointer>
#include <QSignalSpy>
#include <QTest>

namespace {

// A screen's controller that remembers its company and records its life.
class KeyedController : public RouteController {
public:
    // The parameters hide the members of the same name; inside the initializer list the outer name
    // is the member and the inner one the parameter.
    KeyedController(QString key, QStringList &log)
        : key(std::move(key))
        , log(log)
    {
    }
    void onClose() override { log.append(u"close "_qs + key); }
    QString key;
    // A reference to the test's own list. The class writes to it in onClose alone, not in a
    // destructor, so deleting a controller later adds no entry.
    QStringList &log;
};

// Same behaviour under a second type, so one route table can hold controllers of two classes while
// a cast to KeyedController stays valid for both.
class OtherController : public KeyedController {
public:
    using KeyedController::KeyedController;
};

// Makes a route whose factory builds a T from the argument of the visit. The argument's text
// becomes the key, so a push without one gives an empty key.
template <typename T> RouteDefinition keyedRoute(const QString &name, QStringList &log)
{
    return RouteDefinition{name, QUrl(u"qrc:/test.qml"_qs), [&log](Navigator &, const QVariant &arg) {
                               // The lambda's return type is deduced from this expression, hence
                               // the explicit conversion to a pointer to QObject.
                               return std::unique_ptr<QObject>(std::make_unique<T>(arg.toString(), log));
                           }};
}

} // namespace

class NavigatorTest : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void theRouteTableNamesEveryRouteInOrder()
    {
        QStringList names;
        for (const RouteDefinition &route : AppPages::routes()) {
            names.append(route.name);
            QVERIFY(route.view.isValid());
        }
        // The order counts as well as the names: a route added, removed or moved in the table
        // fails here. The outer parentheses keep the commas in the braces from splitting the
        // macro's arguments.
        QCOMPARE(names, (QStringList{u"/home"_qs, u"/login"_qs, u"/details"_qs, u"/splash"_qs, u"/master"_qs,
                                     u"/get-from-tally"_qs, u"/vouchers"_qs, u"/settings"_qs,
                                     u"/auto-sync-from-tally"_qs, u"/auto-sync-to-tally"_qs,
                                     u"/master-from-tally"_qs, u"/item-from-tally"_qs,
                                     u"/ledger-from-tally"_qs, u"/inventory-vouchers"_qs, u"/reconcile"_qs}));
    }

    void aControllerClosesWhenItsRouteLeavesTheStack()
    {
        QStringList log;
        ServiceRegistry registry;
        Navigator nav(registry, {keyedRoute<KeyedController>(u"/details"_qs, log),
                                 keyedRoute<OtherController>(u"/settings"_qs, log)});
        QVERIFY(nav.push(u"/details"_qs, u"A"_qs));
        QVERIFY(nav.push(u"/settings"_qs, u"S"_qs));
        // A QPointer turns null when its object is deleted, which lets the test tell a controller
        // that is closed from one that is gone.
        QPointer<QObject> settings = nav.currentController();
        QCOMPARE(nav.depth(), 2);

        QVERIFY(nav.back());
        QCOMPARE(log, QStringList{u"close S"_qs});
        QVERIFY(settings);      // never deleted inside the call that removed it
        QTRY_VERIFY(!settings); // no page draws it: it goes on the next pass

        QCOMPARE(nav.currentRoute(), u"/details"_qs);
        QVERIFY(!nav.back()); // the first screen stays
        QCOMPARE(nav.depth(), 1);
    }

    void reenteringARouteGivesAControllerThatKnowsOnlyTheNewCompany()
    {
        QStringList log;
        ServiceRegistry registry;
        Navigator nav(registry, {keyedRoute<OtherController>(u"/home"_qs, log),
                                 keyedRoute<KeyedController>(u"/details"_qs, log)});
        nav.push(u"/home"_qs);
        nav.push(u"/details"_qs, u"A"_qs);
        auto *first = static_cast<KeyedController *>(nav.currentController());
        QCOMPARE(first->key, u"A"_qs);
        nav.back();
        nav.push(u"/details"_qs, u"B"_qs);
        auto *second = static_cast<KeyedController *>(nav.currentController());
        QCOMPARE(second->key, u"B"_qs);
        // One entry only: A closed on the way back, while B and the home screen are still on the
        // stack.
        QCOMPARE(log, QStringList{u"close A"_qs});
    }

    void replaceAndReplaceAllCloseWhatTheyRemove()
    {
        QStringList log;
        ServiceRegistry registry;
        Navigator nav(registry, {keyedRoute<KeyedController>(u"/details"_qs, log),
                                 keyedRoute<OtherController>(u"/settings"_qs, log)});
        QSignalSpy replacedAll(&nav, &Navigator::replacedAll);
        nav.push(u"/details"_qs, u"A"_qs);
        nav.replace(u"/details"_qs, u"B"_qs);
        QCOMPARE(log, QStringList{u"close A"_qs});
        QCOMPARE(static_cast<KeyedController *>(nav.currentController())->key, u"B"_qs);
        QCOMPARE(nav.depth(), 1);

        nav.push(u"/settings"_qs, u"S"_qs);
        nav.replaceAll(u"/details"_qs, u"C"_qs);
        // replaceAll closes from the top down: S, pushed last, goes before B.
        QCOMPARE(log, (QStringList{u"close A"_qs, u"close S"_qs, u"close B"_qs}));
        QCOMPARE(nav.depth(), 1);
        QCOMPARE(nav.currentArgument().toString(), u"C"_qs);
        // The spy has listened since before the first push, so a count of one also shows that
        // neither push nor replace emits this signal.
        QCOMPARE(replacedAll.count(), 1);

        QVERIFY(!nav.push(u"/nowhere"_qs));
        QCOMPARE(nav.depth(), 1);
    }

    // A route entered again over or in place of an earlier visit never takes that visit's controller.
    void everyEntryKeepsItsOwnController()
    {
        QStringList log;
        ServiceRegistry registry;
        Navigator nav(registry, {keyedRoute<KeyedController>(u"/home"_qs, log),
                                 keyedRoute<OtherController>(u"/details"_qs, log)});
        nav.push(u"/home"_qs, u"H1"_qs);
        QPointer<QObject> firstHome = nav.currentController();
        nav.push(u"/details"_qs, u"D"_qs);
        // Turns the stack H1, D into H1, H2. Both entries belong to /home, yet each must hold a
        // controller of its own.
        nav.replace(u"/home"_qs, u"H2"_qs);
        QCOMPARE(nav.depth(), 2);
        QCoreApplication::processEvents();
        QVERIFY(firstHome);
        QCOMPARE(log, QStringList{u"close D"_qs});
        const QList<QObject *> controllers = nav.controllers();
        QCOMPARE(static_cast<KeyedController *>(controllers[0])->key, u"H1"_qs);
        QCOMPARE(static_cast<KeyedController *>(controllers[1])->key, u"H2"_qs);

        QVERIFY(nav.back());
        QCoreApplication::processEvents();
        QVERIFY(firstHome);
        // The first visit is uncovered again: same object as before, still open, and no "close H1"
        // in the log.
        QCOMPARE(nav.currentController(), firstHome.data());
        QVERIFY(!static_cast<RouteController *>(firstHome.data())->isClosed());
        QCOMPARE(log, (QStringList{u"close D"_qs, u"close H2"_qs}));
    }

    void backToClosesEverythingAboveTheRoute()
    {
        QStringList log;
        ServiceRegistry registry;
        Navigator nav(registry, {keyedRoute<KeyedController>(u"/home"_qs, log),
                                 keyedRoute<OtherController>(u"/details"_qs, log)});
        QSignalSpy poppedTo(&nav, &Navigator::poppedTo);
        nav.push(u"/home"_qs, u"H"_qs);
        QPointer<QObject> home = nav.currentController();
        nav.push(u"/details"_qs, u"A"_qs);
        nav.push(u"/details"_qs, u"B"_qs);
        QVERIFY(nav.backTo(u"/home"_qs));
        QCOMPARE(nav.depth(), 1);
        QCOMPARE(nav.currentController(), home.data());
        QCOMPARE(log, (QStringList{u"close B"_qs, u"close A"_qs}));
        QCOMPARE(poppedTo.count(), 1);
        // The first argument of the one emission, here equal to the depth left after two of three
        // entries went.
        QCOMPARE(poppedTo.first().first().toInt(), 1);

        QVERIFY(nav.backTo(u"/home"_qs)); // already there: nothing moves
        QCOMPARE(poppedTo.count(), 1);
        // Both visits to /details have been popped, so there is nothing to go back to and the
        // stack stays as it is.
        QVERIFY(!nav.backTo(u"/details"_qs));
        QCOMPARE(nav.depth(), 1);
    }
};

QTEST_GUILESS_MAIN(NavigatorTest)
#include "navigator_test.moc"
