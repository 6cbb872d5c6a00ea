#pragma once

#include <QObject>

#include <QVariant>
#include <QtQml/qqmlregistration.h>
#include <functional>

class LocalStorageService;
class Navigator;
class QJSEngine;
class QQmlEngine;

// What the page frame and the sidebar show and do, drawn again from the current route, its argument and
// the store: the company's business key, the highlighted entry, the user, and the moves between screens.
class PageFrame : public QObject {
    Q_OBJECT
    QML_ELEMENT
    QML_SINGLETON
    Q_PROPERTY(QString businessKey READ businessKey NOTIFY changed)
    Q_PROPERTY(QString highlightedRoute READ highlightedRoute NOTIFY changed)
    Q_PROPERTY(QString companyHeading READ companyHeading NOTIFY changed)
    Q_PROPERTY(QString userName READ userName NOTIFY changed)
    Q_PROPERTY(QString initial READ initial NOTIFY changed)
    Q_PROPERTY(QString version READ version CONSTANT)
    Q_PROPERTY(bool canGoBack READ canGoBack NOTIFY changed)

public:
    // signOut is what the sign-out button does (the shell asks first).
    PageFrame(Navigator &navigator, LocalStorageService &storage, std::function<void()> signOut,
              QObject *parent = nullptr);
    ~PageFrame() override;

    // Hands this frame to the engine of its window (before the window is loaded); create() gives it to
    // that engine's QML.
    void attach(QQmlEngine &engine);
    static PageFrame *create(QQmlEngine *engine, QJSEngine *);

    static QString businessKeyOf(const QVariant &argument);
    static QString highlightOf(const QString &route);
    static QString initialOf(const QString &name);

    QString businessKey() const;
    QString highlightedRoute() const;
    QString companyHeading() const;
    QString userName() const;
    QString initial() const { return initialOf(userName()); }
    QString version() const;
    bool canGoBack() const;

    // An entry of the sidebar: replaces the current route (nothing when it is the highlighted one).
    Q_INVOKABLE void go(const QString &route);
    Q_INVOKABLE void back();
    Q_INVOKABLE void signOut();

Q_SIGNALS:
    void changed();

private:
    Navigator &m_navigator;
    LocalStorageService &m_storage;
    std::function<void()> m_signOut;
};
