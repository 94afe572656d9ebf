#pragma once
// Where the fields of EXITINFO.BBS (the 2363-byte caller record) lie, by
// name, for the fixtures that build it and the tests that read it back.
#include <cstddef>

namespace support::exitinfo {

constexpr size_t kSize = 2363;
constexpr size_t kBaud = 0;                 // u16
constexpr size_t kTotalCalls = 2;           // u32
constexpr size_t kLastCaller = 6;           // string
constexpr size_t kUserName = 241;           // string
constexpr size_t kLocation = 277;           // string
constexpr size_t kHandle = 507;             // string
constexpr size_t kComment = 543;            // string
constexpr size_t kDataPhone = 628;          // string
constexpr size_t kVoicePhone = 644;         // string
constexpr size_t kAttribute = 675;          // u8
constexpr size_t kAttribute2 = 676;         // u8
constexpr size_t kFlags = 677;              // four u8, sets A-D
constexpr size_t kSecurity = 691;           // u16
constexpr size_t kElapsed = 721;            // i16, minutes used today
constexpr size_t kScreenLength = 723;       // u16
constexpr size_t kLanguage = 1156;          // u8
constexpr size_t kDateFormat = 1157;        // u8
constexpr size_t kTimeLimit = 1293;         // u16, minutes left
constexpr size_t kDownloadLimit = 1305;     // u16
constexpr size_t kTimeOfCreation = 1307;    // string[5], "HH:MM"
constexpr size_t kMenuStack = 1311;         // entry i (1-50) at kMenuStack + 9 * i
constexpr size_t kWantsChat = 1317;         // u8
constexpr size_t kMenuPointer = 1770;       // u8
constexpr size_t kErrorFreeConnect = 1971;  // u8
constexpr size_t kSysopNext = 1972;         // u8
constexpr size_t kEmsiLogin = 1973;         // u8
constexpr size_t kEmsiCapabilities = 2056;  // string[40]
constexpr size_t kStatusLine = 2263;        // u8
constexpr size_t kRipMode = 2276;           // u8

}  // namespace support::exitinfo
