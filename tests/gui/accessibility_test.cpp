#include "app/app_shell.h"
#include "app/model/inventory_vouchers.h"
#include "app/model/voucher.h"
#include "app/routes/app_routes.h"
#include "app/routes/navigator.h"

#include <QAccessible>
#include <QQuickItem>
#include <QTest>

#include "support/window_against_stand_ins.h"

namespace {

const QString demoKey = u"BK-DEMO-1"_qs;

// Every control a keyboard can reach, without the name a screen reader would say for it.
void collectNameless(QAccessibleInterface *node, QStringList &nameless, int depth = 0)
{
    if (!node || depth > 64)
        return;
    const QAccessible::State state = node->state();
    if (state.focusable && !state.invisible && node->text(QAccessible::Name).trimmed().isEmpty()) {
        QObject *object = node->object();
        // Said with the nearest named item around it, to find it.
        const QObject *owner = object ? object->parent() : nullptr;
        while (owner && owner->objectName().isEmpty())
            owner = owner->parent();
        nameless.append(u"%1 in %2 (%3, role %4)"_qs.arg(
            object ? object->objectName() : QString(), owner ? owner->objectName() : QString(),
            object ? QString::fromLatin1(object->metaObject()->className()) : QString(),
            QString::number(node->role())));
    }
    for (int i = 0; i < node->childCount(); ++i)
        collectNameless(node->child(i), nameless, depth + 1);
}

} // namespace

// The accessibility tree a screen reader reads, in process: on every screen, each control the keyboard
// can reach has a name.
class AccessibilityTest : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void initTestCase() { QAccessible::setActive(true); }

    void everyFocusableControlHasAName_data()
    {
        QTest::addColumn<QString>("route");
        QTest::addColumn<QVariant>("argument");
        QVariantMap review{{u"businessKey"_qs, demoKey},
                           {u"startDate"_qs, u"2024-06-01"_qs},
                           {u"endDate"_qs, u"2024-06-30"_qs},
                           {u"voucherType"_qs, u"1"_qs},
                           {u"selectedVoucherTypeText"_qs, u"Sales"_qs}};
        auto voucher = std::make_shared<Voucher>();
        voucher->id = 101;
        voucher->voucherNumber = u"17"_qs;
        QVariantMap accounting = review;
        accounting.insert(u"vouchers"_qs, QVariant::fromValue(QList<std::shared_ptr<Voucher>>{voucher}));
        InventoryVoucher stock;
        stock.id = 201;
        stock.voucherNumber = u"ST-1"_qs;
        QVariantMap inventory = review;
        inventory.insert(u"vouchers"_qs, QVariant::fromValue(QList<InventoryVoucher>{stock}));

        QTest::newRow("companies") << Routes::home << QVariant();
        QTest::newRow("send to Tally") << Routes::details << QVariant(demoKey);
        QTest::newRow("voucher review") << Routes::vouchers << QVariant(accounting);
        QTest::newRow("stock review") << Routes::inventoryVouchers << QVariant(inventory);
        QTest::newRow("get from Tally") << Routes::getFromTally << QVariant(demoKey);
        QTest::newRow("masters to Tally") << Routes::master << QVariant(demoKey);
        QTest::newRow("masters from Tally") << Routes::masterFromTally << QVariant(demoKey);
        QTest::newRow("ledgers from Tally") << Routes::ledgerFromTally << QVariant(demoKey);
        QTest::newRow("settings") << Routes::settings << QVariant(demoKey);
        QTest::newRow("auto sync from Tally") << Routes::autoSyncFromTally << QVariant(demoKey);
        QTest::newRow("auto sync to Tally") << Routes::autoSyncToTally << QVariant(demoKey);
    }
    void everyFocusableControlHasAName()
    {
        QFETCH(QString, route);
        QFETCH(QVariant, argument);
        WindowAgainstStandIns app(true);
        app.startTally();
        QTRY_COMPARE(app.navigator().currentRoute(), Routes::home);
        if (route != Routes::home)
            app.navigator().push(route, argument);
        QTRY_COMPARE(app.navigator().currentRoute(), route);
        QTRY_VERIFY(app.settled());
        QTest::qWait(300); // lists and Tally's answers filled in

        QAccessibleInterface *root = QAccessible::queryAccessibleInterface(app.window());
        QVERIFY(root);
        QStringList nameless;
        collectNameless(root, nameless);
        QVERIFY2(nameless.isEmpty(), qPrintable(nameless.join(u"; "_qs)));
    }

    void theSignInScreenNamesItsFields()
    {
        WindowAgainstStandIns app(false);
        QTRY_COMPARE(app.navigator().currentRoute(), Routes::login);
        QTRY_VERIFY(app.settled() && app.item(u"emailField"_qs));
        QAccessibleInterface *root = QAccessible::queryAccessibleInterface(app.window());
        QStringList nameless;
        collectNameless(root, nameless);
        QVERIFY2(nameless.isEmpty(), qPrintable(nameless.join(u"; "_qs)));
        // The two fields are text fields with their labels' names.
        QAccessibleInterface *email = QAccessible::queryAccessibleInterface(
            app.item(u"emailField"_qs)->findChild<QQuickItem *>(u"textInput"_qs));
        QVERIFY(email);
        QCOMPARE(email->role(), QAccessible::EditableText);
        QCOMPARE(email->text(QAccessible::Name), u"Email"_qs);
    }
};

QTEST_MAIN(AccessibilityTest)
#include "accessibility_test.moc"
