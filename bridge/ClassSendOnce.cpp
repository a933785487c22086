/*
 * Takes one page through offer, send and outcome, and turns its ending into a status, an amount
 * and a mark per bet. OfferTotal must have succeeded before BeginSend can. No method resets sent_,
 * so SitePage, Failed and End use it to decide whether an ending is uncertain.
 */
#include "bridge/ClassSendOnce.h"

bool TSendOnce::OfferTotal(int amount) {
    if (sent_ || amount <= 0)
        return false;
    offered_ = true;
    pageAmount_ = amount;
    return true;
}

bool TSendOnce::BeginSend() {
    if (!offered_ || sent_ || outcome_)
        return false;
    sent_ = true;
    return true;
}

void TSendOnce::ResultRead(int amount, const QSet<QString> &placed, const QSet<QString> &unlogged) {
    outcome_ = true;
    placed_ = placed;
    unlogged_ = unlogged;
    if (unlogged.isEmpty()) {
        status_ = 0;
        amount_ = amount;
    } else {
        status_ = kUnknown;
        amount_ = 0;
    }
}

void TSendOnce::NotLogged() {
    if (outcome_ && status_ == 0)
        status_ = kNotLogged;
}

void TSendOnce::Uncertain() {
    outcome_ = true;
    status_ = kUnknown;
    amount_ = 0;
    // With both sets empty, Mark reaches its status test and answers "?" for every entry.
    placed_.clear();
    unlogged_.clear();
}

int TSendOnce::SitePage(int code) {
    // The same code ends differently on each side of the send: -900 stays -900 before it and
    // becomes -898 after it.
    if (sent_ && (code == kPageUnknown || code == kUnknown || code == 0)) {
        Uncertain();
        return status_;
    }
    outcome_ = true;
    status_ = code;
    amount_ = 0;
    return status_;
}

void TSendOnce::Failed() {
    if (sent_) {
        Uncertain();
        return;
    }
    outcome_ = true;
    status_ = kError;
    amount_ = 0;
}

void TSendOnce::End() {
    if (outcome_)
        return;
    if (sent_) {
        Uncertain();
        return;
    }
    outcome_ = true;
    status_ = kNotSent;
    amount_ = 0;
}

QChar TSendOnce::Mark(const QString &entry) const {
    if (unlogged_.contains(entry))
        return QLatin1Char('?');
    if (placed_.contains(entry))
        return QLatin1Char('0');
    // A result page with unlogged bets has kUnknown as well, but there an entry found in neither
    // set gets "1".
    if (status_ == kUnknown && unlogged_.isEmpty())
        return QLatin1Char('?'); // the whole page is unknown
    return QLatin1Char('1');
}

bool TSendOnce::MayRetry(int status, bool sent) {
    return !sent && status != 0 && status != kNotSent && status != kUnknown;
}
