#pragma once
// Creation of the data components by ProgID, as the program asks for them:
// "JVDTLab.JVLink" (JV-Link) and "NVDTLablib.NVLink" (NV-Link). The stand-in of a
// component exists when its root folder holds link.ini (see LinkFiles.h); otherwise the
// creation fails with LinkError as an unregistered component would.
#include <QString>
#include <functional>
#include <memory>

class TJVLink;
class TNVLink;

// The common base of the two component interfaces.
class TLinkComponent {
public:
    virtual ~TLinkComponent() = default;
    virtual QString ProgId() const = 0;
};

namespace DataLink {

constexpr const char *kJVLinkProgId = "JVDTLab.JVLink";
constexpr const char *kNVLinkProgId = "NVDTLablib.NVLink";

// Creates the component of a ProgID. Throws LinkError (operation "CreateComponent") for an
// unknown ProgID or a component that is not installed. The result is a TJVLink for
// "JVDTLab.JVLink" and a TNVLink for "NVDTLablib.NVLink".
std::unique_ptr<TLinkComponent> CreateComponent(const QString &progId);

// The same, typed.
std::unique_ptr<TJVLink> CreateJVLink();
std::unique_ptr<TNVLink> CreateNVLink();

// True when CreateComponent(progId) succeeds (the component made to find out is dropped).
bool IsInstalled(const QString &progId);

// Tests: every creation goes through this function instead (return nullptr or throw
// LinkError to act as "not installed"); an empty function returns to the file-backed
// stand-in.
using ComponentFactory = std::function<std::unique_ptr<TLinkComponent>(const QString &progId)>;
void SetComponentFactory(ComponentFactory factory);

} // namespace DataLink
