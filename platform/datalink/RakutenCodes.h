#pragma once
// The result codes of NV-Link's Rakuten betting operations (Login, Vote, Deposit) that the
// program tells apart. 0 is success; any other code fails the call.
namespace RakutenCode {

constexpr int kAlreadyLoggedIn = -202; // Login: a login is already open
constexpr int kAuthFailed = -301;      // Login: unknown user id or wrong password
constexpr int kNotLoggedIn = -10100;   // Vote, Deposit: no login open
constexpr int kDepositCancelled = -10200; // Deposit: cancelled by the user (or no window)
constexpr int kWrongPin = -10300;      // Vote, Deposit: wrong PIN
constexpr int kBadInput = -10400;      // Vote: bad bet text; Deposit: amount out of range
constexpr int kNotSaved = -10500;      // Vote, Deposit: the service could not record it
constexpr int kNothingPlaced = -10800; // Vote: no line placed (limit, count or a bad line)
constexpr int kSalesClosed = -10810;   // Vote: a line names a race whose sales have closed

} // namespace RakutenCode
