// corvane-fuzz-seeds DIR: the fuzz targets' starting corpora, made from the stand-ins' real replies.
// It starts both stand-ins on loopback, asks them what the application asks (and has Tally misbehave the
// ways the stand-in knows), and writes each reply as one file: DIR/tally (reply bodies as they came),
// DIR/backoffice (four header bytes as fuzz_backoffice_reply reads them, then the body) and DIR/records
// (the back office's JSON bodies and a settings document as the application writes it).

#include "app/services/tally/tally_client.h"
#include "sandbox/backoffice_stand_in.h"
#include "sandbox/tally_stand_in.h"

#include <httplib.h>

#include <QDate>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <string>

namespace fs = std::filesystem;

namespace {

int written = 0;

void save(const fs::path &dir, const std::string &name, const std::string &bytes)
{
    fs::create_directories(dir);
    std::ofstream(dir / name, std::ios::binary) << bytes;
    ++written;
}

std::string headerBytes(const httplib::Result &result, bool gzip)
{
    const std::string type = result->get_header_value("Content-Type");
    const char contentType = type.find("json") != std::string::npos  ? 1
                             : type.find("xml") != std::string::npos ? 5
                                                                     : 4;
    const int statuses[] = {200, 401, 422, 500, 404, 302};
    char status = 0;
    for (char i = 0; i < 6; ++i)
        status = statuses[static_cast<int>(i)] == result->status ? i : status;
    return std::string{contentType, static_cast<char>(gzip ? 1 : 0), status, 0};
}

} // namespace

int main(int argc, char **argv)
{
    if (argc != 2) {
        std::fprintf(stderr, "usage: corvane-fuzz-seeds DIR\n");
        return 2;
    }
    const fs::path out = argv[1];

    sandbox::TallyCompany company = sandbox::TallyCompany::demo();
    company.addMaster("VOUCHERTYPE", "Stock Transfer", "Stock Journal");
    sandbox::TallyStandIn tally(company);
    sandbox::BackOfficeStandIn office;
    if (tally.start(0) < 0 || office.start(0) < 0) {
        std::fprintf(stderr, "corvane-fuzz-seeds: cannot listen on loopback\n");
        return 1;
    }

    // Tally: every request the application makes, then the same under each fault that changes the body.
    httplib::Client toTally("127.0.0.1", tally.port());
    const QDate from(2024, 3, 1), to(2024, 4, 30);
    const std::pair<std::string, QByteArray> requests[] = {
        {"register-sales", TallyClient::voucherRegisterRequest(from, to, QStringLiteral("Sales"))},
        {"register-none", TallyClient::voucherRegisterRequest(from, to, QStringLiteral("Contra"))},
        {"lookup-found", TallyClient::narrationCheckRequest(QDate(2024, 3, 5), QStringLiteral("sales-1"))},
        {"lookup-missing", TallyClient::narrationCheckRequest(QDate(2024, 3, 6), QStringLiteral("sales-9"))},
        {"period", TallyClient::periodVouchersRequest(from, to)},
        {"voucher-types", TallyClient::voucherTypesRequest()},
        {"ledgers", TallyClient::listOfAccountsRequest(TallyMasterKind::ledger)},
        {"items", TallyClient::listOfAccountsRequest(TallyMasterKind::stockItem)},
    };
    struct Variant {
        const char *name;
        sandbox::TallyStandIn::Faults faults;
    };
    std::vector<Variant> variants{{"", {}}};
    variants.push_back({"-utf16", {}});
    variants.back().faults.utf16 = true;
    variants.push_back({"-unknown", {}});
    variants.back().faults.unknownRequest = true;
    variants.push_back({"-nocompany", {}});
    variants.back().faults.noCompany = true;
    for (const Variant &variant : variants) {
        tally.setFaults(variant.faults);
        for (const auto &[name, body] : requests) {
            if (auto reply = toTally.Post("/", body.toStdString(), "text/xml")) {
                save(out / "tally", name + variant.name, reply->body);
                // The same reply as a connection closed early leaves it.
                if (*variant.name == '\0')
                    save(out / "tally", name + "-cut", reply->body.substr(0, reply->body.size() * 55 / 100));
            }
        }
    }
    tally.setFaults({});

    // The back office: sign in, then every listing and export of the first company.
    const std::string base = office.syncBaseUrl(); // http://127.0.0.1:PORT/api/
    const std::string hostPort = base.substr(0, base.find('/', 7));
    httplib::Client client(hostPort);
    const auto keep = [&](const std::string &name, const httplib::Result &result) {
        if (!result)
            return;
        save(out / "backoffice", name, headerBytes(result, false) + result->body);
        save(out / "backoffice", name + "-gzip", headerBytes(result, true) + result->body);
        if (result->get_header_value("Content-Type").find("json") != std::string::npos)
            save(out / "records", name, result->body);
    };
    keep("login-refused",
         client.Post("/api/login", R"({"email":"x@y.example","password":"no"})", "application/json"));
    const nlohmann::ordered_json credentials{{"email", sandbox::BackOfficeStandIn::demoEmail},
                                             {"password", sandbox::BackOfficeStandIn::demoPassword}};
    keep("login", client.Post("/api/login", credentials.dump(), "application/json"));
    const httplib::Headers bearer{
        {"Authorization", "Bearer " + office.issueToken(sandbox::BackOfficeStandIn::demoEmail)}};
    keep("companies", client.Post("/api/companies", bearer, "{}", "application/json"));
    keep("unauthenticated", client.Post("/api/companies", "{}", "application/json"));
    const std::string key = "business_key=BK-DEMO-1";
    const std::string form = "application/x-www-form-urlencoded";
    for (const char *operation : {"getVoucherTypes", "getStockGroups", "getUsers", "getLedgers", "getItems"})
        keep(operation, client.Post(std::string("/api/sync-panel/") + operation, bearer, key, form));
    const std::string period = key + "&start_date=2024-06-01&end_date=2024-07-31";
    keep("getVouchers",
         client.Post("/api/sync-panel/getVouchers", bearer, period + "&voucher_type_id=1", form));
    keep("getVouchers-stock",
         client.Post("/api/sync-panel/getVouchers", bearer, period + "&voucher_type_id=4", form));
    keep("getVouchers-invalid",
         client.Post("/api/sync-panel/getVouchers", bearer, period + "&voucher_type_id=99", form));
    keep("getVouchersXml",
         client.Post("/api/sync-panel/getVouchersXml", bearer, period + "&voucher_type_id=1", form));
    keep("getMastersXml", client.Post("/api/sync-panel/getMastersXml", bearer, key + "&type=ledger", form));
    keep("no-company", client.Post("/api/sync-panel/getLedgers", bearer, "business_key=none", form));

    // A write's refusal that cannot be read: nested too deep, and cut off mid-object (JSON, 200).
    const std::string refusal = R"({"status":false,"message":"Not saved."})";
    const std::string json200{1, 0, 0, 0};
    save(out / "backoffice", "refusal-deep",
         json200 + std::string(300, '[') + refusal + std::string(300, ']'));
    save(out / "backoffice", "refusal-cut", json200 + refusal.substr(0, refusal.size() / 2));

    // An import of the back office's vouchers into Tally, and its report.
    if (auto xml =
            client.Post("/api/sync-panel/getVouchersXml", bearer, period + "&voucher_type_id=1", form)) {
        if (auto reply = toTally.Post("/", xml->body, "text/xml"))
            save(out / "tally", "import", reply->body);
        sandbox::TallyStandIn::Faults erp9;
        erp9.erp9ImportReply = true; // Tally.ERP 9's bare RESPONSE
        tally.setFaults(erp9);
        if (auto reply = toTally.Post("/", xml->body, "text/xml"))
            save(out / "tally", "import-erp9", reply->body);
    }

    // A settings document as the application leaves it.
    save(out / "records", "settings", R"({
  "CURRENT_USER": {"name": "Asha Verma"},
  "CURRENT_USER_TYPE": "sync",
  "TALLY_PORT_ACME": 9000,
  "ZELVO_VOUCHER_TYPES_ACME": ["1", "4"],
  "TALLY_VOUCHER_TYPES_ACME": ["Sales", "Stock Journal"],
  "REQUIRE_DATA_FROM_TALLY": false
})");
    std::printf("%d seeds in %s\n", written, out.c_str());
    return 0;
}
