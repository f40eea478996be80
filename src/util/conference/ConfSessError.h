#pragma once
// Result codes of the conference client (beside the framework's 10001 to 10015).
constexpr int CONF_ERROR_SERVER_NETWORK = 40100; // the command connection could not be built or was lost
constexpr int CONF_ERROR_GC_REDIRECT = 40101; // the controller names another controller
constexpr int CONF_ERROR_RESPONSE_TIMEOUT = 40205; // no join response in time
constexpr int CONF_ERROR_GC_SERVER_UNAVAILABLE = 40208; // the controller has no conference server
constexpr int CONF_ERROR_CONF_LOCKED = 40210;
constexpr int CONF_ERROR_MAX_USERS = 40400;
constexpr int CONF_ERROR_UNDEFINED_JOIN = 40499;
constexpr int CONF_LEAVE_HOST_CLOSED = 40300;
constexpr int CONF_LEAVE_EJECTED = 40500;
constexpr int CONF_LEAVE_NORMAL = 40501;
