#include "platform/Registry.h"

#include <QSettings>

namespace {

QString StatusText(QSettings::Status status) {
    switch (status) {
    case QSettings::AccessError: return QStringLiteral("access denied");
    case QSettings::FormatError: return QStringLiteral("damaged");
    default: return QString();
    }
}

QSettings Store() {
    return QSettings(QSettings::NativeFormat, QSettings::UserScope, QStringLiteral("Hanarei"),
                     QStringLiteral("Hanarei"));
}

bool Finish(QSettings &store, QString *error) {
    store.sync();
    if (store.status() == QSettings::NoError)
        return true;
    if (error)
        *error = QStringLiteral("%1: %2").arg(store.fileName(), StatusText(store.status()));
    return false;
}

} // namespace

namespace Registry {

bool KeyExists() { return !Store().allKeys().isEmpty(); }

QString ReadString(const QString &name, const QString &def) {
    const QVariant value = Store().value(name, def);
    // The store's text form reads an unquoted "a,b,c" as a list of items.
    if (value.typeId() == QMetaType::QStringList)
        return value.toStringList().join(QLatin1Char(','));
    return value.toString();
}

bool ValueExists(const QString &name) { return Store().contains(name); }

bool WriteString(const QString &name, const QString &value, QString *error) {
    QSettings store = Store();
    store.setValue(name, value);
    return Finish(store, error);
}

bool DeleteValue(const QString &name, QString *error) {
    QSettings store = Store();
    store.remove(name);
    return Finish(store, error);
}

bool Readable(QString *error) {
    QSettings store = Store();
    if (store.status() == QSettings::NoError)
        return true;
    if (error)
        *error = QStringLiteral("%1: %2").arg(store.fileName(), StatusText(store.status()));
    return false;
}

} // namespace Registry
