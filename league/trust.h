// Who may send what: every rule that a packet from a neighbour, and each
// line in it, must meet before anything of it is applied (the exchange asks
// the first two of a packet, the protocol's Step the others of its lines).
// Each check is pure: "" when the rule holds, otherwise the reason in a
// sysop's words for the refused packet's log line. A packet that breaks any
// rule is refused whole.
#pragma once

#include <string>
#include <vector>

#include "league/config.h"
#include "league/packet.h"
#include "league/replay.h"

namespace league {

// Envelope: the packet is of this board's league and addressed to it.
std::string CheckEnvelope(const LeagueConfig& cfg, const Packet& p);
// Neighbour: it comes from a board this one exchanges with (the hub for a
// member, a listed member for the hub).
std::string CheckNeighbour(const LeagueConfig& cfg, const Packet& p);
// Only the home confirms: an event this board does not hold yet comes
// confirmed only from the game's home, or, to a member, from the hub,
// which takes each game's confirmed events from its home alone. The home
// itself takes none of its own game's from anyone, as it gave them all;
// only a log of its that lost its end to damage takes back what the
// sender's `word` (its last H line, -1 for none) says it holds, which
// CheckHolding keeps within what this board once held.
std::string CheckConfirmed(const LeagueConfig& cfg, const Address& from, const GameLine& l, int64_t word);
// A neighbour holds no more of a game than the board it takes the game
// from: its word (`claimed` events) on a game that this board supplies it
// with (this board is the home, or the hub and it is not) goes no further
// than the `held` events here, or than its `word` before (a damaged log
// held more). A word beyond would stop this board sending what the
// neighbour lacks.
std::string CheckHolding(const LeagueConfig& cfg, const Address& from, const GameId& g, int64_t claimed,
                         int64_t held, int64_t word);
// Proposals only for the sender's own callers: the hub takes from a member
// only what that member's callers did; a member takes from the hub only
// proposals of the games it is home of, which the hub relays to it.
std::string CheckProposal(const LeagueConfig& cfg, const Address& from, const GameLine& l);
// A proposal's number is its origin's, given once: a proposal that carries
// the origin and number of another this board holds (in the game's log or
// on its way) must be that same proposal.
std::string CheckProposalNumber(const std::vector<Event>& log, const std::vector<GameLine>& pending,
                                const GameLine& l);
// A board acts only for its own seat: it shoots, reads, writes and gives up
// for the seat of its caller, joins with one of its own callers, and only
// the home begins its game, refuses a proposal or retires the game.
// Replay asks it of every event (ApplyEvent).
bool ActsForOwnSeat(const GameView& v, const Event& e);

}  // namespace league
