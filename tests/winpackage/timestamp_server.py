#!/usr/bin/python3
"""A local RFC 3161 timestamp authority for the signing tests (CI has no internet): answers each
POSTed timestamp query with `openssl ts -reply`, signed by the given TSA certificate.

Usage: timestamp_server.py TSA_CERT TSA_KEY CHAIN WORKDIR
Prints the URL it listens on (loopback, a free port) as its first line, then serves until ended.
"""
import http.server
import os
import subprocess
import sys
import tempfile

CONFIG = """\
[tsa]
default_tsa = tsa_config
[tsa_config]
dir = {work}
serial = {work}/serial
crypto_device = builtin
signer_cert = {cert}
signer_key = {key}
certs = {chain}
signer_digest = sha256
default_policy = 1.2.3.4.1
digests = sha256, sha384, sha512
accuracy = secs:1
ordering = yes
tsa_name = no
ess_cert_id_chain = no
ess_cert_id_alg = sha256
"""


def main():
    cert, key, chain, work = sys.argv[1:5]
    os.makedirs(work, exist_ok=True)
    config = os.path.join(work, "tsa.cnf")
    with open(config, "w", encoding="utf-8") as f:
        f.write(CONFIG.format(work=work, cert=cert, key=key, chain=chain))
    with open(os.path.join(work, "serial"), "w", encoding="utf-8") as f:
        f.write("01\n")

    class Handler(http.server.BaseHTTPRequestHandler):
        def do_POST(self):
            query = self.rfile.read(int(self.headers.get("Content-Length", "0")))
            with tempfile.TemporaryDirectory(dir=work) as tmp:
                q, r = os.path.join(tmp, "query.tsq"), os.path.join(tmp, "reply.tsr")
                with open(q, "wb") as f:
                    f.write(query)
                done = subprocess.run(["openssl", "ts", "-reply", "-config", config, "-queryfile", q,
                                       "-out", r], capture_output=True)
                if done.returncode != 0:
                    self.send_error(500, done.stderr.decode(errors="replace")[:200])
                    return
                with open(r, "rb") as f:
                    reply = f.read()
            self.send_response(200)
            self.send_header("Content-Type", "application/timestamp-reply")
            self.send_header("Content-Length", str(len(reply)))
            self.end_headers()
            self.wfile.write(reply)

        def log_message(self, *args):
            pass

    server = http.server.HTTPServer(("127.0.0.1", 0), Handler)
    print(f"http://127.0.0.1:{server.server_address[1]}/", flush=True)
    server.serve_forever()


if __name__ == "__main__":
    main()
