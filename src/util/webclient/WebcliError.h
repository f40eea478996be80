#pragma once
// The HTTP client's own result codes (beside the framework's 0 and 10001 to 10015).
constexpr int WEBCLI_ERROR_INVALID_URL = 4001;
constexpr int WEBCLI_ERROR_INVALID_PROXY = 4002;
constexpr int WEBCLI_ERROR_CONNECT_FAILED = 4003;
