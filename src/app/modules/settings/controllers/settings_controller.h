#pragma once

#include "app/model/voucher_types.h"
#include "app/routes/route_controller.h"
#include "app/services/tally/tally_client.h"
#include "app/utils/choices.h"

#include <QStringList>
#include <QVariantList>
#include <QtQml/qqmlregistration.h>

#include "app/utils/task.h"

#include <optional>

class LocalStorageService;
class Navigator;
class TallyService;
class UserFeedback;

// A company's settings: the port Tally answers on (checked as it is set), the Tally company its requests
// name, the voucher types each automatic sync takes, and the one global option to save Tally's references
// after sending. Nothing is stored before "Save settings" except a port used with "Reconnect".
class SettingsController : public RouteController {
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("Created by its binding")
    Q_PROPERTY(QString portField READ portField WRITE setPortField NOTIFY portFieldChanged)
    Q_PROPERTY(bool isLoading READ isLoading NOTIFY isLoadingChanged)
    Q_PROPERTY(bool isConnecting READ isConnecting NOTIFY connectionChanged)
    Q_PROPERTY(bool isConnected READ isConnected NOTIFY connectionChanged)
    Q_PROPERTY(QString tallyError READ tallyError NOTIFY connectionChanged)
    Q_PROPERTY(QString zelvoError READ zelvoError NOTIFY zelvoChanged)
    Q_PROPERTY(QVariantList tallyOptions READ tallyOptionList NOTIFY connectionChanged)
    Q_PROPERTY(QVariantList zelvoOptions READ zelvoOptionList NOTIFY zelvoChanged)
    Q_PROPERTY(QStringList selectedTallyTypes READ selectedTallyTypes NOTIFY selectionChanged)
    Q_PROPERTY(QStringList selectedZelvoTypes READ selectedZelvoTypes NOTIFY selectionChanged)
    Q_PROPERTY(QVariantList companyOptions READ companyOptionList NOTIFY companyChanged)
    Q_PROPERTY(QString tallyCompany READ tallyCompany NOTIFY companyChanged)
    Q_PROPERTY(QString companyNote READ companyNote NOTIFY companyChanged)
    Q_PROPERTY(bool requireDataFromTally READ requireDataFromTally WRITE setRequireDataFromTally NOTIFY
                   optionChanged)

public:
    SettingsController(QString businessKey, LocalStorageService &storage, TallyService &backOffice,
                       UserFeedback &feedback, Navigator &navigator, QObject *parent = nullptr);

    void onInit() override;

    QString portField() const { return m_portField; }
    void setPortField(const QString &text);
    bool isLoading() const { return m_isLoading; }
    bool isConnecting() const { return m_isConnecting; }
    bool isConnected() const { return m_isConnected; }
    QString tallyError() const { return m_tallyError.value_or(QString()); }
    QString zelvoError() const { return m_zelvoError.value_or(QString()); }
    QStringList tallyTypes() const { return m_tallyTypes; }
    QList<VoucherType> zelvoTypes() const { return m_zelvoTypes; }
    QStringList selectedTallyTypes() const { return m_selectedTallyTypes; }
    QStringList selectedZelvoTypes() const { return m_selectedZelvoTypes; }
    bool requireDataFromTally() const { return m_requireDataFromTally; }
    void setRequireDataFromTally(bool value);
    Choices tallyOptions() const;
    Choices zelvoOptions() const;
    // The Tally company chosen ("" for whichever is active), the loaded ones and what was said of them.
    QString tallyCompany() const { return m_tallyCompany; }
    QStringList loadedCompanies() const { return m_loadedCompanies; }
    QString companyNote() const { return m_companyNote; }
    Q_INVOKABLE void chooseCompany(const QString &name);
    // The one loaded company with the business's name, letter case and spaces aside; empty when none is,
    // or more than one.
    static QString matchingCompany(const QString &businessName, const QStringList &loaded);

    // The port field read as a port: 1 to 65535, digits only (white space around them aside).
    static std::optional<int> portOf(const QString &text);

    Task<> load();
    Task<> savePortAndReconnect();
    Q_INVOKABLE void reconnect();
    Q_INVOKABLE void saveSettings();
    Q_INVOKABLE void toggleTally(const QString &name);
    Q_INVOKABLE void toggleZelvo(const QString &id);
    Q_INVOKABLE void selectAllTally();
    Q_INVOKABLE void selectAllZelvo();
    Q_INVOKABLE void clearTally();
    Q_INVOKABLE void clearZelvo();
    Q_INVOKABLE void cancel();

Q_SIGNALS:
    void portFieldChanged();
    void isLoadingChanged();
    void connectionChanged();
    void zelvoChanged();
    void selectionChanged();
    void optionChanged();
    void companyChanged();

private:
    Task<> loadTally();
    Task<> loadZelvo();
    QVariantList tallyOptionList() const;
    QVariantList zelvoOptionList() const;
    QVariantList companyOptionList() const;
    void portRefused() const;

    QString m_businessKey;
    LocalStorageService &m_storage;
    TallyService &m_backOffice; // the back office (formerly m_tally)
    UserFeedback &m_feedback;
    Navigator &m_navigator;

    QString m_portField;
    bool m_isLoading = true;
    bool m_isConnecting = false;
    bool m_isConnected = false;
    // Each connection check is numbered: only the latest one's answer is shown (an older one can end last).
    quint64 m_checks = 0;
    std::optional<QString> m_tallyError;
    std::optional<QString> m_zelvoError;
    QStringList m_tallyTypes;
    QList<VoucherType> m_zelvoTypes;
    QStringList m_selectedTallyTypes;
    QStringList m_selectedZelvoTypes;
    bool m_requireDataFromTally = true;
    QString m_tallyCompany;
    QStringList m_loadedCompanies;
    QString m_companyNote;
    bool m_companyTouched = false; // chosen here, or preselected: saved with the settings
};
