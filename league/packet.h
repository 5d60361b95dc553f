// The packet: what boards send each other, and the line form of an event
// that a game's log and the proposals on their way keep too. Written and
// read here only.
//
// A packet is a text file (LF line ends), name "<from>-<serial>.sbl":
//   SALVONET <kPacketVersion>
//   League =<name>
//   From <address>
//   To <address>
//   Serial <n>
//   <body lines>
//   End <number of body lines>
//   Sum <CRC-32 of everything before this line, 8 lower-case hex digits>
// Body lines, fields separated by one blank:
//   H <game> <seq>                       the sender holds the log to <seq>
//   E <game> <event>                     a confirmed event
//   P <game> <event>                     a proposal (its seq is 0)
// An event is: <seq> <origin> <propid> <when> <KIND> <args>, with
//   BEGIN|JOIN <name> <board> <short> <fleet>
//   SHOT <player> <row digit><column letter>
//   MSG|READ|GIVEUP <player> [<text> for MSG]
//   REFUSED <origin> <propid> <text>    (the proposal refused, and why)
//   RETIRE <text>
// Texts are written "=" followed by their bytes, each byte outside "!" to
// "~" and each "%" as "%" and two upper-case hex digits. A reader refuses
// the whole packet for another version, a bad sum, a wrong count, a size
// over kPacketLimit, an unknown line, a control byte or escape in a text,
// an overlong field, a path character in a name, or a fleet that is not one.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <utility>
#include <vector>

#include "league/event.h"
#include "store/game.h"

namespace league {

// The grammar above. A board reads packets of this version only: one of
// another version is refused whole, and its sender's sysop upgrades.
constexpr int kPacketVersion = 1;
constexpr size_t kPacketLimit = 64 * 1024;
constexpr const char* kPacketSuffix = ".sbl";

struct Packet {
  std::string League;
  Address From, To;
  int64_t Serial = 0;
  std::vector<std::pair<GameId, int64_t>> Haves;
  std::vector<GameLine> Events;
  std::vector<GameLine> Proposals;
};

// A fleet as Begin and Join carry it: 100 cells "0" or "2" to "5", row 0
// first, each row from column A; and back onto a board.
std::string FleetText(const Board fleet);
void PutFleet(const std::string& fleet, Board b);

std::string EncodePacket(const Packet& p);
// A packet of body lines already encoded.
std::string FramePacket(const std::string& league, const Address& from, const Address& to,
                        int64_t serial, const std::vector<std::string>& body);
// False with *why (for the log) when the bytes are not a sound packet.
bool DecodePacket(const std::string& bytes, Packet* p, std::string* why);
uint32_t Crc32(const std::string& bytes);

// One event line: "E <game> <event>" or "P <game> <event>".
std::string EncodeEventLine(char tag, const GameId& g, const Event& e);
bool DecodeEventLine(const std::string& line, char* tag, GameId* g, Event* e, std::string* why);
// True when the event survives being written and read back unchanged.
bool WellFormed(char tag, const GameId& g, const Event& e);

// A text as one word: "=" and its bytes, "%XX" for those outside "!" to "~"
// and for "%". The reader refuses control bytes, escapes and texts over
// `max` bytes.
std::string EncodeText(const std::string& s);
bool DecodeText(const std::string& tok, size_t max, std::string* out, std::string* why);
// 1 to `max` of A-Z a-z 0-9 _ - (league and board short names).
bool IsShortName(const std::string& s, size_t max);

}  // namespace league
