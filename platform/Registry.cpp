#include "platform/Registry.h"

#include <QSettings>

#include "platform/CommaText.h"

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
    // The store's text form reads an unquoted "a,b,c" as a list of items, and takes the
    // quotes off a quoted item ("my label" of a hand-written account value). Joined back
    // as comma text, an item with a blank or a comma keeps its quotes and stays one item.
    if (value.typeId() == QMetaType::QStringList)
        return CommaText::Join(value.toStringList());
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
