#include "platform/datalink/LinkComponent.h"

#include "platform/datalink/EngineLinks.h"
#include "platform/datalink/FileLinkSource.h"
#include "platform/datalink/LinkEngine.h"
#include "platform/datalink/LinkError.h"
#include "platform/datalink/LinkFiles.h"
#include "platform/datalink/RakutenSim.h"

namespace {

// A function-local static is built on first use, so a factory can be set even during the
// initialisation of other statics.
DataLink::ComponentFactory &Factory() {
    static DataLink::ComponentFactory factory;
    return factory;
}

[[noreturn]] void NotRegistered(const QString &progId) {
    throw LinkError(QStringLiteral("CreateComponent"), QStringLiteral("class not registered: ") + progId);
}

std::unique_ptr<TLinkComponent> CreateStandIn(const QString &progId) {
    const bool jv = progId == QLatin1String(DataLink::kJVLinkProgId);
    const bool nv = progId == QLatin1String(DataLink::kNVLinkProgId);
    // Must come before the root is chosen, because everything that is not JV-Link is treated as
    // NV-Link from there on.
    if (!jv && !nv)
        NotRegistered(progId);
    const QString root = jv ? LinkFiles::JVLinkRoot() : LinkFiles::NVLinkRoot();
    if (!LinkFiles::IsInstalled(root))
        NotRegistered(progId);
    auto engine = std::make_unique<TLinkEngine>(jv ? QStringLiteral("JV") : QStringLiteral("NV"),
                                                std::make_shared<LinkFiles::TLinkSettings>(LinkFiles::ReadSettings(root)),
                                                std::make_unique<TFileLinkSource>(root));
    if (jv)
        return std::make_unique<TEngineJVLink>(std::move(engine));
    return std::make_unique<TEngineNVLink>(
        std::move(engine),
        std::make_unique<TRakutenSim>(std::make_unique<TRakutenFileStore>(root + QStringLiteral("/rakuten")),
                                      TPostTimes(root)));
}

template <typename T> std::unique_ptr<T> Typed(std::unique_ptr<TLinkComponent> component, const char *progId) {
    T *typed = dynamic_cast<T *>(component.get());
    if (!typed)
        NotRegistered(QString::fromLatin1(progId));
    // Ownership is given up only after the cast has succeeded. On a mismatch the component still
    // belongs to its first pointer and is destroyed as the exception leaves.
    component.release();
    return std::unique_ptr<T>(typed);
}

} // namespace

namespace DataLink {

std::unique_ptr<TLinkComponent> CreateComponent(const QString &progId) {
    if (Factory()) {
        std::unique_ptr<TLinkComponent> component = Factory()(progId);
        if (!component)
            NotRegistered(progId);
        return component;
    }
    return CreateStandIn(progId);
}

std::unique_ptr<TJVLink> CreateJVLink() {
    return Typed<TJVLink>(CreateComponent(QString::fromLatin1(kJVLinkProgId)), kJVLinkProgId);
}

std::unique_ptr<TNVLink> CreateNVLink() {
    return Typed<TNVLink>(CreateComponent(QString::fromLatin1(kNVLinkProgId)), kNVLinkProgId);
}

bool IsInstalled(const QString &progId) {
    try {
        // Makes a whole component to find out, so an installed factory is called too. Exceptions
        // other than LinkError pass through to the caller.
        return CreateComponent(progId) != nullptr;
    } catch (const LinkError &) {
        return false;
    }
}

// Affects later creations only; components already made keep working.
void SetComponentFactory(ComponentFactory factory) { Factory() = std::move(factory); }

} // namespace DataLink
