// zef-variable.cgi: answers a recorder's variable request ("variable=" or
// "varlist=") from the recording the settings map to the addressed server.
#include "cgi_request.h"

int main(int argc, char** argv) {
    std::string query;
    CgiRequest req = cgi_request_from_environment(query);
    zefReader_qm_variable_cgi(argc, argv, &req);
    return 0;
}
