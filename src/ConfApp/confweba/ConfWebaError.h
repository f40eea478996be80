#pragma once
// Results of the conference web access beside the framework's (0, 10001 to 10015) and the HTTP client's.
constexpr int CONFWEBA_ERROR_NOT_XML = 4002; // no XML, or no root, header or body
constexpr int CONFWEBA_ERROR_EMPTY_ANSWER = 4003; // the join answer is empty
constexpr int CONFWEBA_ERROR_REFUSED = 4010; // refused with a code not in the table; also: no file content
constexpr int CONFWEBA_ERROR_JOIN_0604003 = 4020;
constexpr int CONFWEBA_ERROR_JOIN_0604008 = 4021;
constexpr int CONFWEBA_ERROR_JOIN_0604009 = 4022;
constexpr int CONFWEBA_ERROR_JOIN_0604010 = 4023;
constexpr int CONFWEBA_ERROR_JOIN_0604006 = 4024;
constexpr int CONFWEBA_ERROR_JOIN_0600010 = 4025;
constexpr int CONFWEBA_ERROR_JOIN_0600011 = 4026;
// Credentials go only to https addresses unless the setting allows http.
constexpr int CONFWEBA_ERROR_NOT_HTTPS = 4030;
