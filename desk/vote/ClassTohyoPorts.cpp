/*
 * Holds the process-wide pointers to the installed ports and forwards the gateway calls, either to
 * a gateway given by reference or to the import window. The setters only store the pointer, so an
 * installed port must outlive its use.
 */
#include "desk/vote/ClassTohyoPorts.h"

#include "data/FormNVLink.h"

namespace {
TIpatBetPort *gIpatBetPort = nullptr;
TOpenPagesPort *gOpenPagesPort = nullptr;
} // namespace

TIpatBetPort *IpatBetPort() { return gIpatBetPort; }

void SetIpatBetPort(TIpatBetPort *port) { gIpatBetPort = port; }

TOpenPagesPort *OpenPagesPort() { return gOpenPagesPort; }

void SetOpenPagesPort(TOpenPagesPort *port) { gOpenPagesPort = port; }

int TRakutenGatewayPort::RakutenLogin() { return gateway_.Login(); }

int TRakutenGatewayPort::RakutenLogout() { return gateway_.Logout(); }

TRakutenVoteResult TRakutenGatewayPort::RakutenTohyo(const QString &betText) { return gateway_.Vote(betText); }

int TNVLinkRakutenPort::RakutenLogin() { return frmNVLink ? frmNVLink->RakutenLogin() : kNoGateway; }

int TNVLinkRakutenPort::RakutenLogout() { return frmNVLink ? frmNVLink->RakutenLogout() : kNoGateway; }

TRakutenVoteResult TNVLinkRakutenPort::RakutenTohyo(const QString &betText) {
    // Tested on each call, as the window may be absent; the caller then gets kNoGateway as the
    // result's Code.
    if (!frmNVLink) {
        TRakutenVoteResult none;
        none.Code = kNoGateway;
        return none;
    }
    return frmNVLink->RakutenTohyo(betText);
}
