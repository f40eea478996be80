#pragma once
// The failure that ends one download attempt, with the code reported after the last one.
#include <exception>
#include <string>

constexpr int kHttpOpenError = 1001;
constexpr int kHttpConnectError = 1002;
constexpr int kHttpRequestError = 1003;
constexpr int kHttpAuthCancelled = 1005;
constexpr int kHttpStatusError = 1006;
constexpr int kHttpCloseError = 1008;
constexpr int kHttpSizeError = 1100;
constexpr int kHttpUnzipError = 1101;
constexpr int kHttpMoveError = 1102;
// The bytes differ from the signed description, or it gives them no digest.
constexpr int kHttpDigestError = 1103;
// Not https (and plain http not allowed by the settings).
constexpr int kHttpAddressRefused = 1104;

class CHttpException : public std::exception
{
public:
    CHttpException(int aCode, std::string aText) : m_nCode(aCode), m_strText(std::move(aText)) {}
    const char* what() const noexcept override { return m_strText.c_str(); }
    virtual int code() const { return m_nCode; }

private:
    int m_nCode;
    std::string m_strText;
};
