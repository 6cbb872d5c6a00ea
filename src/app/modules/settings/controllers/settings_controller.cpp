/*
 * Edits a business's Tally port, company and voucher types as a draft. onInit() copies the stored
 * settings into members, and load() then asks Tally and the back office what there is to choose
 * from. Toggles and choices change the draft, which saveSettings() writes; the port is also stored
 * when reconnecting. Several runs of loadTally() can overlap, so each takes a number from m_checks
 * and keeps its answers only while that number is the latest.
 */
#include "settings_controller.h"

#include "app/utils/detached.h"

#include "app/routes/navigator.h"
#include "app/services/backoffice/tally_service.h"
#include "app/services/store/local_storage_service.h"
#include "app/utils/snack_bar.h"

#include <QHash>
#include <QSet>

namespace {

// Gives QML a list of maps with "key" and "label", in the order of the choices.
QVariantList keyedList(const Choices &choices)
{
    QVariantList list;
    list.reserve(choices.size());
    for (const auto &[key, label] : choices)
        list.append(QVariantMap{{QStringLiteral("key"), key}, {QStringLiteral("label"), label}});
    return list;
}

// removeOne() tells whether the value was there, so one call both tests and removes. A value
// ticked again goes to the end: with A and B chosen, toggling A twice leaves B, A.
void toggle(QStringList &chosen, const QString &value)
{
    if (!chosen.removeOne(value))
        chosen.append(value);
}

} // namespace

SettingsController::SettingsController(QString businessKey, LocalStorageService &storage,
                                       TallyService &backOffice, UserFeedback &feedback, Navigator &navigator,
                                       QObject *parent)
    : RouteController(parent)
    , m_businessKey(std::move(businessKey))
    , m_storage(storage)
    , m_backOffice(backOffice)
    , m_feedback(feedback)
    , m_navigator(navigator)
{
}

// The stored values must be in place before load(), because loadTally() reads the port field and
// the company from the members.
void SettingsController::onInit()
{
    m_portField = QString::number(m_storage.getTallyPort(m_businessKey));
    m_selectedTallyTypes = m_storage.getTallyVoucherTypes(m_businessKey);
    m_selectedZelvoTypes = m_storage.getZelvoVoucherTypes(m_businessKey);
    m_requireDataFromTally = m_storage.getRequireDataFromTally();
    m_tallyCompany = m_storage.getTallyCompany(m_businessKey);
    Q_EMIT portFieldChanged();
    Q_EMIT companyChanged();
    Q_EMIT selectionChanged();
    Q_EMIT optionChanged();
    detach(load(), &m_feedback);
}

// Reads a port from what was typed, or gives nullopt. " 9000 " gives 9000 and "0080" gives 80,
// while "70000" is all digits but fails the range check.
std::optional<int> SettingsController::portOf(const QString &text)
{
    const QString digits = text.trimmed();
    // Nine digits are at most 999999999, which fits an int, so toInt() below cannot overflow.
    if (digits.isEmpty() || digits.size() > 9)
        return std::nullopt;
    // Only 0 to 9 pass, so a sign, an inner space or the digits of another script are refused.
    for (const QChar c : digits) {
        if (c < u'0' || c > u'9')
            return std::nullopt;
    }
    const int port = digits.toInt();
    if (port < 1 || port > 65535)
        return std::nullopt;
    return port;
}

void SettingsController::setPortField(const QString &text)
{
    // The text is kept as typed, even when it is no port; portOf() judges it when it is used.
    if (text == m_portField)
        return;
    m_portField = text;
    Q_EMIT portFieldChanged();
}

void SettingsController::setRequireDataFromTally(bool value)
{
    if (value == m_requireDataFromTally)
        return;
    m_requireDataFromTally = value;
    Q_EMIT optionChanged();
}

Task<> SettingsController::load()
{
    m_isLoading = true;
    Q_EMIT isLoadingChanged();
    // Both at once; each is awaited whatever the other did.
    auto tally = loadTally();
    auto zelvo = loadZelvo();
    co_await tally;
    co_await zelvo;
    // Ids the back office no longer lists go from the choice (stored only by "Save settings"), but only
    // when it did list its types: a refusal answered as an empty listing must not wipe the choice.
    if (!m_zelvoError && !m_zelvoTypes.isEmpty()) {
        QSet<QString> listed;
        for (const VoucherType &type : std::as_const(m_zelvoTypes)) {
            if (type.id)
                listed.insert(QString::number(*type.id));
        }
        // With "3" and "8" chosen and types 3 and 5 listed, "8" goes and "3" stays. Types without
        // an id are not in the set.
        const qsizetype removed =
            m_selectedZelvoTypes.removeIf([&listed](const QString &id) { return !listed.contains(id); });
        if (removed > 0)
            Q_EMIT selectionChanged();
    }
    m_isLoading = false;
    Q_EMIT isLoadingChanged();
}

Task<> SettingsController::loadTally()
{
    // While the field holds no valid port, the stored one is tried instead.
    const int port = portOf(m_portField).value_or(m_storage.getTallyPort(m_businessKey));
    // Makes this the latest check. If check 5 starts while check 4 still waits, check 4 finds
    // m_checks at 5 and drops its answers, so a slow old reply cannot overwrite a newer one.
    const quint64 check = ++m_checks;
    m_isConnecting = true;
    Q_EMIT connectionChanged();
    // The loaded companies first (a Tally that cannot list them still answers the rest), then the voucher
    // types of the company chosen: one not loaded is refused with Tally's words.
    QStringList loaded;
    try {
        // A member coroutine is never called on a temporary: it reads its object after its first wait.
        const TallyClient client(port);
        auto listing = scope()(client.loadedCompanies());
        loaded = co_await listing;
    } catch (const TallyException &) {
    }
    // After a failed listing, loaded is empty, and the companies shown before are replaced by
    // none.
    if (check == m_checks) {
        m_loadedCompanies = loaded;
        // The company is filled in only when none is set, the user has not touched the choice,
        // storage knows of no earlier choice and exactly one loaded company matches. Marking it as
        // touched makes saveSettings() store it.
        const QString match = matchingCompany(m_storage.currentCompanyName().value_or(QString()), loaded);
        if (m_tallyCompany.isEmpty() && !m_companyTouched && !match.isEmpty() &&
            !m_storage.tallyCompanyChosen(m_businessKey)) {
            m_tallyCompany = match;
            m_companyTouched = true;
            m_companyNote = tr("Chosen because it has this company's name. Save settings to keep it.");
        }
        Q_EMIT companyChanged();
    }
    try {
        // A second client, made after the company may have been filled in above, so that the types
        // asked for are that company's.
        const TallyClient client(port, m_tallyCompany);
        auto asking = scope()(client.voucherTypeNames());
        QStringList names = co_await asking;
        if (check == m_checks) {
            m_tallyTypes = std::move(names);
            m_isConnected = true;
            m_tallyError.reset();
        }
    } catch (const TallyException &e) {
        if (check == m_checks) {
            // The options go, but the user's chosen types stay in m_selectedTallyTypes and survive
            // a Tally that is not running.
            m_tallyTypes.clear();
            m_isConnected = false;
            m_tallyError = e.message();
        }
    }
    // An outdated check leaves the flag on, because the newer one is still to end it.
    if (check == m_checks)
        m_isConnecting = false;
    Q_EMIT connectionChanged();
}

Task<> SettingsController::loadZelvo()
{
    try {
        auto loading = scope()(m_backOffice.getVoucherTypes(m_businessKey));
        QList<VoucherType> types = co_await loading;
        m_zelvoTypes = std::move(types);
        m_zelvoError.reset();
    } catch (const std::exception &e) {
        m_zelvoError = errorText(e); // the list keeps what it held
    }
    Q_EMIT zelvoChanged();
}

void SettingsController::portRefused() const
{
    CustomSnackBar(m_feedback).error(tr("Enter a port between 1 and 65535."), tr("Port"));
}

Task<> SettingsController::savePortAndReconnect()
{
    const std::optional<int> port = portOf(m_portField);
    if (!port) {
        portRefused();
        co_return;
    }
    // Stored before Tally is asked, so the port is kept even when nothing answers on it.
    m_storage.setTallyPort(m_businessKey, *port);
    // The number loadTally() is about to take, worked out before the call. With m_checks at 4 this
    // is 5; if choosing a company starts check 6 during the wait, the numbers differ and no
    // message appears.
    const quint64 check = m_checks + 1;
    auto asking = loadTally();
    co_await asking;
    if (isClosed() || check != m_checks)
        co_return; // left, or a later check is the one that speaks
    if (m_isConnected)
        CustomSnackBar(m_feedback).success(tr("Tally answered on port %1.").arg(*port), tr("Connected"));
}

void SettingsController::reconnect()
{
    detach(savePortAndReconnect(), &m_feedback);
}

// The port is checked before the first write, so an invalid one leaves all the stored settings as
// they were and the screen open.
void SettingsController::saveSettings()
{
    const std::optional<int> port = portOf(m_portField);
    if (!port) {
        portRefused();
        return;
    }
    m_storage.setTallyVoucherTypes(m_businessKey, m_selectedTallyTypes);
    m_storage.setZelvoVoucherTypes(m_businessKey, m_selectedZelvoTypes);
    m_storage.setRequireDataFromTally(m_requireDataFromTally);
    m_storage.setTallyPort(m_businessKey, *port);
    // An empty company is written only if the user touched the choice or one was stored before.
    // Otherwise storage is left alone, and a later visit may still fill in the matching company.
    if (m_companyTouched || !m_tallyCompany.isEmpty() || m_storage.tallyCompanyChosen(m_businessKey))
        m_storage.setTallyCompany(m_businessKey, m_tallyCompany);
    CustomSnackBar(m_feedback).success(tr("Settings saved."), tr("Saved"));
    m_navigator.back();
}

// Finds the one loaded company whose name equals the business's once white space and letter case
// are ignored: "Blue Lake" matches "BLUELAKE". A blank business name matches nothing.
QString SettingsController::matchingCompany(const QString &businessName, const QStringList &loaded)
{
    const auto folded = [](const QString &name) {
        QString kept;
        for (const QChar c : name) {
            if (!c.isSpace())
                kept.append(c);
        }
        return kept.toCaseFolded();
    };
    const QString wanted = folded(businessName);
    if (wanted.isEmpty())
        return {};
    QString found;
    for (const QString &name : loaded) {
        if (folded(name) != wanted)
            continue;
        // Two loaded companies fit equally well, so neither is picked.
        if (!found.isEmpty())
            return {};
        found = name;
    }
    return found;
}

void SettingsController::chooseCompany(const QString &name)
{
    if (name == m_tallyCompany)
        return;
    m_tallyCompany = name.trimmed();
    // Set for the empty choice too, so that going back to the active company is saved and not
    // filled in again by loadTally().
    m_companyTouched = true;
    m_companyNote.clear();
    Q_EMIT companyChanged();
    detach(loadTally(), &m_feedback); // the voucher types are the chosen company's
}

QVariantList SettingsController::companyOptionList() const
{
    const auto entry = [](const QString &value, const QString &label) {
        return QVariantMap{{QStringLiteral("value"), value}, {QStringLiteral("label"), label}};
    };
    QVariantList list{entry(QString(), tr("Whichever is active in Tally"))};
    // With no company set, the first entry already stands for the choice, and nothing is added at
    // the end.
    bool listed = m_tallyCompany.isEmpty();
    for (const QString &name : m_loadedCompanies) {
        // Tally takes a name in any letter case: the one saved stands for the loaded one it names.
        const bool chosen = !listed && name.compare(m_tallyCompany, Qt::CaseInsensitive) == 0;
        // The option carries the saved spelling as its value: with "blue lake" saved and "Blue
        // Lake" loaded, the value is "blue lake" and the label "Blue Lake", so the saved company
        // is found among the options.
        list.append(entry(chosen ? m_tallyCompany : name, name));
        listed = listed || chosen;
    }
    // A saved company that Tally has not loaded still gets an entry, so the choice remains
    // visible.
    if (!listed)
        list.append(entry(m_tallyCompany, tr("%1 (not loaded)").arg(m_tallyCompany)));
    return list;
}

void SettingsController::cancel()
{
    // Drops the draft without writing it; a port already stored by reconnecting stays.
    m_navigator.back();
}

void SettingsController::toggleTally(const QString &name)
{
    toggle(m_selectedTallyTypes, name);
    Q_EMIT selectionChanged();
}

void SettingsController::toggleZelvo(const QString &id)
{
    toggle(m_selectedZelvoTypes, id);
    Q_EMIT selectionChanged();
}

void SettingsController::selectAllTally()
{
    // Replaces the choice instead of adding to it: names chosen earlier that Tally does not list
    // now are dropped.
    m_selectedTallyTypes.clear();
    for (const auto &option : tallyOptions())
        m_selectedTallyTypes.append(option.first);
    Q_EMIT selectionChanged();
}

void SettingsController::selectAllZelvo()
{
    m_selectedZelvoTypes.clear();
    for (const auto &option : zelvoOptions())
        m_selectedZelvoTypes.append(option.first);
    Q_EMIT selectionChanged();
}

void SettingsController::clearTally()
{
    m_selectedTallyTypes.clear();
    Q_EMIT selectionChanged();
}

void SettingsController::clearZelvo()
{
    m_selectedZelvoTypes.clear();
    Q_EMIT selectionChanged();
}

Choices SettingsController::tallyOptions() const
{
    return nameChoices(m_tallyTypes);
}

Choices SettingsController::zelvoOptions() const
{
    return VoucherType::choices(m_zelvoTypes);
}

QVariantList SettingsController::tallyOptionList() const
{
    return keyedList(tallyOptions());
}

QVariantList SettingsController::zelvoOptionList() const
{
    return keyedList(zelvoOptions());
}
