// The game record file: its layout, encoding and the helpers on records.
#include "store/game.h"

#include <cstdio>
#include <cstring>

#include "store/rules.h"
#include "text/text.h"

namespace {

// Record layout (1042 bytes; integers 2-byte little-endian signed; texts
// left-justified, blank-padded, cut to their width):
//   offset  width  field
//        0     25  Player1Name
//       25     25  Player2Name
//       50      1  GameFlag
//       51      2  GameStatus
//       53      2  HolesLeft2
//       55      2  HolesLeft1
//       57      2  GameOver
//       59      2  GuessCount
//       61      8  Spare1 .. Spare4
//       69     78  MessageFor1
//      147     78  MessageFor2
//      225     17  LastPlayed
//      242    200  Fleet1   row "0" first, each row from column "A":
//      442    200  Shots1   cell (d, p) at board + (d * 10 + p) * 2
//      642    200  Fleet2
//      842    200  Shots2
constexpr int kMessageWidth = 78;
constexpr int kLastPlayedWidth = 17;
constexpr int kBoardBytes = 200;

void PutText(unsigned char*& p, const std::string& s, int width) {
  for (int i = 0; i < width; ++i) {
    *p++ = i < static_cast<int>(s.size()) ? static_cast<unsigned char>(s[i]) : ' ';
  }
}

void PutInt(unsigned char*& p, int16_t v) {
  uint16_t u = static_cast<uint16_t>(v);
  *p++ = static_cast<unsigned char>(u & 0xFF);
  *p++ = static_cast<unsigned char>(u >> 8);
}

void PutBoard(unsigned char*& p, const Board b) {
  for (int row = 1; row <= 10; ++row) {
    for (int col = 1; col <= 10; ++col) PutInt(p, b[row][col]);
  }
}

std::string TrimRight(std::string s) {
  while (!s.empty() && s.back() == ' ') s.pop_back();
  return s;
}

std::string GetText(const unsigned char*& p, int width) {
  std::string s(reinterpret_cast<const char*>(p), static_cast<size_t>(width));
  p += width;
  return s;
}

int16_t GetInt(const unsigned char*& p) {
  uint16_t u = static_cast<uint16_t>(p[0] | (p[1] << 8));
  p += 2;
  return static_cast<int16_t>(u);
}

void GetBoard(const unsigned char*& p, Board b) {
  for (int row = 1; row <= 10; ++row) {
    for (int col = 1; col <= 10; ++col) b[row][col] = GetInt(p);
  }
}

}  // namespace

void EncodeRecord(const GameRecord& g, unsigned char out[kRecordLength]) {
  unsigned char* p = out;
  PutText(p, g.Player1Name, kNameWidth);
  PutText(p, g.Player2Name, kNameWidth);
  PutText(p, g.GameFlag, 1);
  for (int16_t v : {g.GameStatus, g.HolesLeft2, g.HolesLeft1, g.GameOver, g.GuessCount, g.Spare1,
                    g.Spare2, g.Spare3, g.Spare4}) {
    PutInt(p, v);
  }
  PutText(p, g.MessageFor1, kMessageWidth);
  PutText(p, g.MessageFor2, kMessageWidth);
  PutText(p, g.LastPlayed, kLastPlayedWidth);
  PutBoard(p, g.Fleet1);
  PutBoard(p, g.Shots1);
  PutBoard(p, g.Fleet2);
  PutBoard(p, g.Shots2);
}

void DecodeRecord(const unsigned char in[kRecordLength], GameRecord* g) {
  const unsigned char* p = in;
  g->Player1Name = TrimRight(GetText(p, kNameWidth));
  g->Player2Name = TrimRight(GetText(p, kNameWidth));
  g->GameFlag = GetText(p, 1);
  for (int16_t* v : {&g->GameStatus, &g->HolesLeft2, &g->HolesLeft1, &g->GameOver, &g->GuessCount,
                     &g->Spare1, &g->Spare2, &g->Spare3, &g->Spare4}) {
    *v = GetInt(p);
  }
  g->MessageFor1 = TrimRight(GetText(p, kMessageWidth));
  g->MessageFor2 = TrimRight(GetText(p, kMessageWidth));
  g->LastPlayed = TrimRight(GetText(p, kLastPlayedWidth));
  GetBoard(p, g->Fleet1);
  GetBoard(p, g->Shots1);
  GetBoard(p, g->Fleet2);
  GetBoard(p, g->Shots2);
  static_assert(242 + 4 * kBoardBytes == kRecordLength);
}

std::string GameFileName(int n) {
  std::string digits = std::to_string(n);
  while (digits.size() < 3) digits.insert(digits.begin(), '0');
  return "SALVO." + digits;
}

const char* ShipName(int holes) {
  switch (holes) {
    case 2: return "Submarine (2 holes)";
    case 3: return "Destroyer (3 holes)";
    case 4: return "Cruiser (4 holes)";
    case 5: return "Broadside (5 holes)";
    default: return "";
  }
}

bool ParseCoordinate(const std::string& line, int* row, int* col) {
  if (line.empty()) return false;
  char digit = line.front();
  char letter = line.back();
  if (letter >= 'a' && letter <= 'z') letter = static_cast<char>(letter - 'a' + 'A');
  if (digit < '0' || digit > '9' || letter < 'A' || letter > 'J') return false;
  *row = digit - '0' + 1;
  *col = letter - 'A' + 1;
  return true;
}

std::string LastPlayedText(const std::string& date10, const std::string& time_now) {
  // mm-dd-yyyy: the month, the day and the last two digits of the year.
  std::string date = date10.substr(0, 6) + (date10.size() >= 10 ? date10.substr(8, 2) : "");
  return (date + " " + time_now).substr(0, kLastPlayedWidth);
}

void OweResult(GameRecord& g, Outcome outcome, const env::LocalTime& day, int64_t score_end) {
  g.Spare3 = static_cast<int16_t>(outcome);
  unsigned fat = static_cast<unsigned>(day.year - 1980) << 9 | static_cast<unsigned>(day.month) << 5 |
                 static_cast<unsigned>(day.day);
  g.Spare4 = static_cast<int16_t>(static_cast<uint16_t>(fat));
  // A score file too long for the field keeps no place (never in practice:
  // some 110 bytes a game).
  const uint32_t place = score_end >= 0 && score_end < 0xFFFFFFFF ? static_cast<uint32_t>(score_end + 1) : 0;
  g.Spare1 = static_cast<int16_t>(static_cast<uint16_t>(place & 0xFFFF));
  g.Spare2 = static_cast<int16_t>(static_cast<uint16_t>(place >> 16));
}

void ClearOwedResult(GameRecord& g) {
  g.Spare1 = 0;
  g.Spare2 = 0;
  g.Spare3 = 0;
  g.Spare4 = 0;
}

int64_t OwedResultFrom(const GameRecord& g) {
  const uint32_t place = static_cast<uint32_t>(static_cast<uint16_t>(g.Spare1)) |
                         static_cast<uint32_t>(static_cast<uint16_t>(g.Spare2)) << 16;
  return static_cast<int64_t>(place) - 1;
}

std::string OwedResultLine(const GameRecord& g) {
  if (g.GameStatus != kGameEnded || g.Spare3 < 1 || g.Spare3 > 4) return "";
  const unsigned fat = static_cast<uint16_t>(g.Spare4);
  const unsigned day = fat & 31, month = fat >> 5 & 15, year = 1980 + (fat >> 9);
  if (day < 1 || day > 31 || month < 1 || month > 12) return "";
  char date[16];
  snprintf(date, sizeof date, "%02u-%02u-%04u", month, day, year);
  const Outcome outcome = static_cast<Outcome>(g.Spare3);
  const int won = WinnerSeat(outcome);
  // Names from a crafted or damaged file must not carry terminal codes into
  // the hall of fame every caller reads.
  const std::string winner = WithoutControls(PlayerName(g, won));
  const std::string loser = WithoutControls(PlayerName(g, OtherSeat(won)));
  if (winner == "**" || loser == "**") return "";  // nobody to record
  return ResultLine(outcome, winner, loser, date);
}

void CopyBoard(const Board from, Board to) { std::memmove(to, from, sizeof(Board)); }

void MergeMisses(const Board shots_at_fleet, Board fleet) {
  for (int row = 1; row <= 10; ++row)
    for (int col = 1; col <= 10; ++col)
      if (fleet[row][col] == kWater) fleet[row][col] = shots_at_fleet[row][col];
}

void SpectatorView(const GameRecord& g, Board left, Board right) {
  if (g.GameOver == 1) {
    CopyBoard(g.Fleet1, left);
    CopyBoard(g.Fleet2, right);
    MergeMisses(g.Shots2, left);
    MergeMisses(g.Shots1, right);
    return;
  }
  CopyBoard(g.Shots2, left);
  CopyBoard(g.Shots1, right);
}

char CellMark(int code) {
  if (code == kHit) return '*';
  if (code == kMiss) return 'O';
  if (code >= kSmallestShip && code <= kLargestShip) return ShipName(code)[0];
  return '-';
}

std::string BoardCells(const Board b) {
  std::string cells;
  for (int row = 1; row <= 10; ++row)
    for (int col = 1; col <= 10; ++col) cells += CellMark(b[row][col]);
  return cells;
}
