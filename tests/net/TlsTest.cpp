/*
 * Checks that HttpClient verifies the server's certificate, using a local HTTPS server with a
 * certificate made afresh for each test. The fixture writes the certificate and key, starts the
 * server on a free port and runs its accept loop on a second thread. Both tests fetch the same
 * page through Fetch; they differ in whether the client was given the certificate as its bundle.
 */
#include <gtest/gtest.h>

#include <openssl/evp.h>
#include <openssl/pem.h>
#include <openssl/x509v3.h>

#include <chrono>
#include <cstdio>
#include <thread>

#include "audio/WavFixture.h"
#include "net/LoopbackPeer.h"
#include "platform/net/HttpClient.h"

namespace vn::platform {
namespace {

using namespace std::chrono_literals;

// A self-signed certificate for 127.0.0.1 and its key, as PEM files in `dir`.
void MakeCertificate(const std::filesystem::path& cert, const std::filesystem::path& key) {
  EVP_PKEY* pkey = EVP_EC_gen("P-256");
  X509* x509 = X509_new();
  ASN1_INTEGER_set(X509_get_serialNumber(x509), 1);
  // Starting a minute in the past avoids a certificate that is not valid yet through rounding of
  // the time; it ends in an hour.
  X509_gmtime_adj(X509_getm_notBefore(x509), -60);
  X509_gmtime_adj(X509_getm_notAfter(x509), 3600);
  X509_set_pubkey(x509, pkey);
  X509_NAME* name = X509_get_subject_name(x509);
  X509_NAME_add_entry_by_txt(name, "CN", MBSTRING_ASC,
                             reinterpret_cast<const unsigned char*>("127.0.0.1"), -1, -1, 0);
  // Issuer and subject are the same name, which makes the certificate its own authority, so it can
  // serve as the bundle too.
  X509_set_issuer_name(x509, name);
  X509V3_CTX ctx;
  X509V3_set_ctx_nodb(&ctx);
  X509V3_set_ctx(&ctx, x509, x509, nullptr, nullptr, 0);
  // An address is matched against IP entries of this extension, so the common name alone would not
  // do.
  X509_EXTENSION* san = X509V3_EXT_conf_nid(nullptr, &ctx, NID_subject_alt_name, "IP:127.0.0.1");
  // Adds a copy, which is why the extension is freed right after.
  X509_add_ext(x509, san, -1);
  X509_EXTENSION_free(san);
  // The signature covers the fields set above, so signing comes last.
  X509_sign(x509, pkey, EVP_sha256());
  FILE* c = std::fopen(cert.c_str(), "w");
  PEM_write_X509(c, x509);
  std::fclose(c);
  FILE* k = std::fopen(key.c_str(), "w");
  PEM_write_PrivateKey(k, pkey, nullptr, nullptr, 0, nullptr, nullptr);
  std::fclose(k);
  X509_free(x509);
  EVP_PKEY_free(pkey);
}

class TlsTest : public ::testing::Test {
 protected:
  // The files must exist before the server is built, as it loads them in its constructor.
  TlsTest() {
    MakeCertificate(dir_.path() / "cert.pem", dir_.path() / "key.pem");
    server_ = std::make_unique<httplib::SSLServer>((dir_.path() / "cert.pem").c_str(),
                                                   (dir_.path() / "key.pem").c_str());
    server_->Get("/hello", [](const httplib::Request&, httplib::Response& res) {
      res.set_content("hello", "text/plain");
    });
    port_ = server_->bind_to_any_port("127.0.0.1");
    thread_ = std::thread([this] { server_->listen_after_bind(); });
    while (!server_->is_running()) std::this_thread::sleep_for(1ms);
  }
  ~TlsTest() override {
    // Stopping makes the accept loop return. Without it the join would hang, and destroying a
    // thread that was not joined ends the program.
    server_->stop();
    thread_.join();
  }

  // Loading the system's certificate store is slow under the sanitizers on a busy machine, so the
  // limits are generous; a refused handshake ends long before them.
  std::shared_ptr<const HttpTransfer> Fetch(HttpClient& client) {
    auto transfer =
        client.Send({"GET", "https://127.0.0.1:" + std::to_string(port_) + "/hello", {}, {}, 30s});
    // Longer than the transfer's own 30 s, so a timeout shows up as a finished transfer with an
    // error.
    const auto until = std::chrono::steady_clock::now() + 40s;
    while (!transfer->done() && std::chrono::steady_clock::now() < until) {
      client.Poll();
      std::this_thread::sleep_for(1ms);
    }
    return transfer;
  }

  testing_support::TempDir dir_;
  std::unique_ptr<httplib::SSLServer> server_;
  int port_ = 0;
  std::thread thread_;
};

TEST_F(TlsTest, AnUntrustedCertificateIsRefused) {
  // With default options nothing vouches for the self-signed certificate.
  HttpClient client;
  auto transfer = Fetch(client);
  ASSERT_TRUE(transfer->done());
  EXPECT_NE(transfer->error(), "");
  EXPECT_EQ(transfer->body(), "");
}

TEST_F(TlsTest, ACertificateFromTheConfiguredBundleIsAccepted) {
  // Allows replies up to 1 MiB and names the server's own certificate as the bundle.
  HttpClient client(HttpClientOptions{1u << 20, (dir_.path() / "cert.pem").string()});
  auto transfer = Fetch(client);
  ASSERT_TRUE(transfer->done());
  EXPECT_EQ(transfer->error(), "");
  EXPECT_EQ(transfer->body(), "hello");
}

}  // namespace
}  // namespace vn::platform
