#pragma once
// Real peers for the tests and the benchmarks: nginx, tinyproxy, squid and the SOCKS servers danted and microsocks,
// started on 127.0.0.1 with their files in a folder of the caller's (a test's own temporary folder), and stopped
// when their object goes. A daemon that is not installed makes its starter give false.
//
// Ports: a port is taken from a socket bound to port 0 and closed again; when the daemon cannot listen on it
// (another process took it meanwhile), it is started again on another one.
#include <gtest/gtest.h>
#include <pwd.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdint>
#include <fstream>
#include <functional>
#include <string>
#include <vector>

#include "KwTestChild.h"
#include "KwTestTempDir.h"

namespace kwtestdaemon {

inline std::string ReadWholeFile(const std::string& aPath)
{
    return KwTestReadFile(aPath);
}

// Refused (a failure, nothing written) outside a test's own folder: a fixture whose folder is empty would write
// at the root.
inline void WriteWholeFile(const std::string& aPath, const std::string& aText)
{
    size_t slash = aPath.find_last_of('/');
    if (slash == std::string::npos || !KwTestIsScratchFolder(aPath.substr(0, slash))) {
        ADD_FAILURE() << "refused to write " << aPath << ": not in a test's folder";
        return;
    }
    std::ofstream(aPath, std::ios::binary) << aText;
}

// A loopback port from a socket bound to port 0 and closed again (a daemon cannot be asked which port it took);
// whether something accepts connections on a loopback port. Out of line (KwTestDaemons.cpp): the system's socket
// headers may not meet the platform's socket declarations that their callers see.
unsigned short PortOfASocketJustClosed();
bool PortAccepts(unsigned short aPort);

// One daemon on a port of its own.
class CKwHttpDaemon
{
public:
    // The program's path, or "" when it is not installed.
    static std::string Find(const char* aName) { return KwTestFindProgram(aName); }

    // Writes the configuration aMakeConfig gives for a port and starts aArgv until the daemon listens (up to
    // five ports, 15 s each). Its output goes to <folder>/<name>.out.
    bool Start(const std::string& aFolder, const std::string& aName, const std::vector<std::string>& aArgv,
               const std::function<void(unsigned short)>& aMakeConfig)
    {
        if (!KwTestIsScratchFolder(aFolder)) {
            ADD_FAILURE() << "refused to start " << aName << " in \"" << aFolder << "\": not a test's folder";
            return false;
        }
        m_strOutput = aFolder + "/" + aName + ".out";
        for (int nTry = 0; nTry < 5; ++nTry) {
            m_wPort = PortOfASocketJustClosed();
            aMakeConfig(m_wPort);
            if (!m_Process.Start(aArgv, 0, m_strOutput))
                return false;
            for (int nWaited = 0; nWaited < 15000; nWaited += 20) {
                if (!m_Process.IsRunning())
                    break;
                if (PortAccepts(m_wPort))
                    return true;
                m_Process.Wait(20);
            }
            m_Process.Stop();
        }
        m_wPort = 0;
        return false;
    }
    unsigned short Port() const { return m_wPort; }
    std::string Output() const { return ReadWholeFile(m_strOutput); }
    void Stop() { m_Process.Stop(); }

private:
    CKwTestProcess m_Process;
    unsigned short m_wPort = 0;
    std::string m_strOutput;
};

// nginx in one process (no master, so it stays the user that started it) with the locations the tests use:
// /ok (200 "hello"), /missing (404), /busy (503), /files/ from <folder>/files, /head-echo (the request's
// headers as nginx saw them), and an access log of "connection request status" lines (none when aAccessLog is
// false: the benchmarks' reference without the cost of a log write per request).
// aListen follows the port on the listen line (" ssl"); aServerExtra: more lines of the server block.
inline bool StartNginx(CKwHttpDaemon& aDaemon, const std::string& aFolder, bool aAccessLog = true,
                       const std::string& aListen = std::string(), const std::string& aServerExtra = std::string())
{
    std::string strNginx = CKwHttpDaemon::Find("nginx");
    if (strNginx.empty())
        return false;
    ::mkdir((aFolder + "/files").c_str(), 0755);
    ::mkdir((aFolder + "/tmp").c_str(), 0700);
    auto config = [&](unsigned short aPort) {
        std::string d = aFolder;
        const std::string log = aAccessLog ? d + "/access.log kw" : std::string("off");
        WriteWholeFile(d + "/nginx.conf",
                       "daemon off;\nmaster_process off;\nworker_processes 1;\nerror_log " + d + "/error.log;\npid " +
                           d +
                           "/nginx.pid;\nevents { worker_connections 512; }\n"
                           "http {\n  default_type text/plain;\n"
                           "  log_format kw '$connection $request $status \"$http_host\" \"$http_accept\" "
                           "\"$http_user_agent\" \"$http_connection\" \"$http_proxy_connection\"';\n"
                           "  access_log " +
                           log +
                           ";\n"
                           "  client_body_temp_path " +
                           d + "/tmp/body;\n  proxy_temp_path " + d +
                           "/tmp/proxy;\n"
                           "  fastcgi_temp_path " +
                           d + "/tmp/fcgi;\n  uwsgi_temp_path " + d +
                           "/tmp/uwsgi;\n"
                           "  scgi_temp_path " +
                           d +
                           "/tmp/scgi;\n  keepalive_requests 100000;\n"
                           "  server {\n    listen 127.0.0.1:" +
                           std::to_string(aPort) + aListen + ";\n" + aServerExtra +
                           "    location = /ok { return 200 \"hello\"; }\n"
                           "    location = /missing { return 404; }\n"
                           "    location = /busy { return 503; }\n"
                           "    location /files/ { root " +
                           d +
                           "; }\n"
                           "  }\n}\n");
    };
    return aDaemon.Start(aFolder, "nginx",
                         {strNginx, "-p", aFolder + "/", "-e", aFolder + "/error.log", "-c", aFolder + "/nginx.conf"},
                         config);
}

// tinyproxy in the foreground; as root it runs as nobody.
inline bool StartTinyproxy(CKwHttpDaemon& aDaemon, const std::string& aFolder)
{
    std::string strTinyproxy = CKwHttpDaemon::Find("tinyproxy");
    if (strTinyproxy.empty())
        return false;
    auto config = [&](unsigned short aPort) {
        std::string strUser = geteuid() == 0 ? "User nobody\nGroup nogroup\n" : "";
        WriteWholeFile(aFolder + "/tinyproxy.conf", strUser + "Port " + std::to_string(aPort) +
                                                        "\nListen 127.0.0.1\nTimeout 60\nMaxClients 20\n"
                                                        "LogLevel Info\nDisableViaHeader Yes\n");
    };
    return aDaemon.Start(aFolder, "tinyproxy", {strTinyproxy, "-d", "-c", aFolder + "/tinyproxy.conf"}, config);
}

// squid without a cache, one authentication scheme per instance ("basic" with basic_ncsa_auth over an htpasswd
// file, "digest" with digest_file_auth over a plain user:password file, both for the one user alice/secret;
// "ntlm" with ntlm_fake_auth, which takes any credentials, and a log ports.log of "port code/status method URL"; "none" lets every request through). Requests to
// aBlockedPort (when not 0) are refused by an ACL (403). aExtra: more configuration lines. As root squid runs as the
// user proxy, which then owns the folder.
inline bool StartSquid(CKwHttpDaemon& aDaemon, const std::string& aFolder, const std::string& aScheme,
                       unsigned short aBlockedPort = 0, const std::string& aExtra = std::string())
{
    std::string strSquid = CKwHttpDaemon::Find("squid");
    std::string strHelpers = "/usr/lib/squid";
    if (strSquid.empty() || access((strHelpers + "/basic_ncsa_auth").c_str(), X_OK) != 0)
        return false;
    std::string strAuth;
    if (aScheme == "basic") {
        std::string strHtpasswd = CKwHttpDaemon::Find("htpasswd");
        if (strHtpasswd.empty())
            return false;
        CKwTestProcess htpasswd;
        htpasswd.Start({strHtpasswd, "-bc", aFolder + "/passwd", "alice", "secret"});
        if (!htpasswd.Wait(10000) || htpasswd.ExitCode() != 0)
            return false;
        strAuth = "auth_param basic program " + strHelpers + "/basic_ncsa_auth " + aFolder +
                  "/passwd\nauth_param basic realm kwbasic\n";
    } else if (aScheme == "digest") {
        WriteWholeFile(aFolder + "/digest_pw", "alice:secret\n");
        strAuth = "auth_param digest program " + strHelpers + "/digest_file_auth " + aFolder +
                  "/digest_pw\nauth_param digest realm kwdigest\n";
    } else if (aScheme == "ntlm") {
        if (access((strHelpers + "/ntlm_fake_auth").c_str(), X_OK) != 0)
            return false;
        // A second log names each request's client port, so a test sees which connection carried it.
        strAuth = "auth_param ntlm program " + strHelpers + "/ntlm_fake_auth\nauth_param ntlm children 1\n" +
                  "logformat kwports %>p %Ss/%03>Hs %rm %ru\naccess_log stdio:" + aFolder + "/ports.log kwports\n";
    }
    if (geteuid() == 0) {
        passwd* pProxy = getpwnam("proxy");
        if (pProxy && ::chown(aFolder.c_str(), pProxy->pw_uid, pProxy->pw_gid) != 0)
            return false;
    }
    ::chmod((aFolder + "/passwd").c_str(), 0644);
    ::chmod((aFolder + "/digest_pw").c_str(), 0644);
    std::string strAccess = aBlockedPort
                                ? "acl blocked port " + std::to_string(aBlockedPort) + "\nhttp_access deny blocked\n"
                                : std::string();
    strAccess += strAuth.empty() ? "http_access allow all\n"
                                 : "acl authed proxy_auth REQUIRED\nhttp_access allow authed\nhttp_access deny all\n";
    auto config = [&](unsigned short aPort) {
        std::string d = aFolder;
        WriteWholeFile(d + "/squid.conf", "http_port 127.0.0.1:" + std::to_string(aPort) + "\npid_filename " + d +
                                              "/squid.pid\ncache_log " + d + "/cache.log\naccess_log stdio:" + d +
                                              "/access.log\ncache deny all\ncache_mem 8 MB\ncoredump_dir " + d +
                                              "\nnetdb_filename none\npinger_enable off\nvisible_hostname kwtest\n"
                                              "shutdown_lifetime 0 seconds\nlogfile_rotate 0\n" +
                                              strAuth + strAccess + aExtra);
        ::chmod((d + "/squid.conf").c_str(), 0644);
    };
    return aDaemon.Start(aFolder, "squid", {strSquid, "-N", "-f", aFolder + "/squid.conf"}, config);
}

// danted (SOCKS 4 and 5, no authentication) in the foreground for clients of 127.0.0.1; connects to aBlockedPort
// (when not 0) are refused by a rule. As root its unprivileged side runs as nobody.
inline bool StartDanted(CKwHttpDaemon& aDaemon, const std::string& aFolder, unsigned short aBlockedPort = 0)
{
    std::string strDanted = CKwHttpDaemon::Find("danted");
    if (strDanted.empty())
        return false;
    auto config = [&](unsigned short aPort) {
        std::string strUsers = geteuid() == 0 ? "user.privileged: root\nuser.unprivileged: nobody\n" : "";
        std::string strBlock =
            aBlockedPort ? "socks block { from: 0.0.0.0/0 to: 0.0.0.0/0 port = " + std::to_string(aBlockedPort) +
                               " command: connect }\n"
                         : std::string();
        WriteWholeFile(aFolder + "/danted.conf",
                       "logoutput: " + aFolder + "/danted.log\ninternal: 127.0.0.1 port = " + std::to_string(aPort) +
                           "\nexternal: 127.0.0.1\nclientmethod: none\nsocksmethod: none\n" + strUsers +
                           "client pass { from: 127.0.0.0/8 to: 0.0.0.0/0 }\n" + strBlock +
                           "socks pass { from: 127.0.0.0/8 to: 0.0.0.0/0 command: connect }\n");
    };
    return aDaemon.Start(aFolder, "danted",
                         {strDanted, "-f", aFolder + "/danted.conf", "-p", aFolder + "/danted.pid", "-N", "1"}, config);
}

// microsocks (SOCKS 5, no authentication) on 127.0.0.1.
inline bool StartMicrosocks(CKwHttpDaemon& aDaemon, const std::string& aFolder)
{
    std::string strMicrosocks = CKwHttpDaemon::Find("microsocks");
    if (strMicrosocks.empty())
        return false;
    std::vector<std::string> argv = {strMicrosocks, "-i", "127.0.0.1", "-p", ""};
    auto config = [&](unsigned short aPort) { argv[4] = std::to_string(aPort); };
    // The port is an argument: each try writes it into the list Start reads.
    return aDaemon.Start(aFolder, "microsocks", argv, config);
}

} // namespace kwtestdaemon
