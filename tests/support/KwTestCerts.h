#pragma once
// Certificates for the tests' TLS peers, made by openssl in a test's folder: a certificate authority of its own,
// and server certificates it signs for the names and addresses given. Needs openssl (required under CI).
#include <gtest/gtest.h>

#include <fstream>
#include <string>

#include "KwTestChild.h"
#include "KwTestTempDir.h"

class CKwTestCa
{
public:
    // Makes "<aName>.pem" (the authority's certificate) and its key in aFolder; false (with a failure) when openssl
    // could not.
    bool Make(const std::string& aFolder, const std::string& aName)
    {
        m_strFolder = aFolder;
        m_strName = aName;
        return Run({"openssl",
                    "req",
                    "-x509",
                    "-newkey",
                    "ec",
                    "-pkeyopt",
                    "ec_paramgen_curve:prime256v1",
                    "-nodes",
                    "-days",
                    "2",
                    "-subj",
                    "/CN=" + aName,
                    "-keyout",
                    Path(aName + ".key"),
                    "-out",
                    CaFile(),
                    "-addext",
                    "basicConstraints=critical,CA:TRUE",
                    "-addext",
                    "keyUsage=critical,keyCertSign,cRLSign"});
    }
    std::string CaFile() const { return Path(m_strName + ".pem"); }

    // Signs a server certificate "<aName>.pem" with key "<aName>.key" for aAltNames ("IP:127.0.0.1",
    // "DNS:localhost", comma-separated).
    bool Issue(const std::string& aName, const std::string& aAltNames)
    {
        std::ofstream(Path(aName + ".ext")) << "subjectAltName=" << aAltNames << "\nextendedKeyUsage=serverAuth\n";
        return Run({"openssl", "req", "-newkey", "ec", "-pkeyopt", "ec_paramgen_curve:prime256v1", "-nodes", "-subj",
                    "/CN=" + aName, "-keyout", Path(aName + ".key"), "-out", Path(aName + ".csr")}) &&
               Run({"openssl", "x509", "-req", "-in", Path(aName + ".csr"), "-CA", CaFile(), "-CAkey",
                    Path(m_strName + ".key"), "-CAcreateserial", "-days", "2", "-out", Path(aName + ".pem"), "-extfile",
                    Path(aName + ".ext")});
    }
    std::string Path(const std::string& aFile) const { return m_strFolder + "/" + aFile; }

private:
    static bool Run(const std::vector<std::string>& aArgv)
    {
        KwTestCommandResult result = KwTestRunCommand(aArgv);
        if (result.status != 0)
            ADD_FAILURE() << aArgv[0] << " " << aArgv[1] << " failed: " << result.output;
        return result.status == 0;
    }

    std::string m_strFolder, m_strName;
};
