#!/usr/bin/env python3
"""TLS downloads on loopback: a certificate made now with the openssl tool, served by python3's ssl
module on 127.0.0.1 port 0. Without MARQUEE_CA_BUNDLE the self-signed peer is refused; with the
certificate as the bundle the file downloads. Bounded to 30 seconds.
usage: run_tls_check.py TLS_FETCH"""
import http.server
import os
import ssl
import subprocess
import sys
import tempfile
import threading


def main():
    fetch = sys.argv[1]
    with tempfile.TemporaryDirectory() as scratch:
        cert = os.path.join(scratch, 'cert.pem')
        key = os.path.join(scratch, 'key.pem')
        subprocess.run(['openssl', 'req', '-x509', '-newkey', 'rsa:2048', '-nodes', '-keyout', key, '-out', cert,
                        '-days', '1', '-subj', '/CN=127.0.0.1', '-addext', 'subjectAltName=IP:127.0.0.1'],
                       check=True, stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL, timeout=30)
        www = os.path.join(scratch, 'www')
        os.makedirs(www)
        with open(os.path.join(www, 'secret.txt'), 'wb') as f:
            f.write(b'over tls\n')

        class Quiet(http.server.SimpleHTTPRequestHandler):
            def __init__(self, *a, **k):
                super().__init__(*a, directory=www, **k)

            def log_message(self, *a):
                pass

        server = http.server.ThreadingHTTPServer(('127.0.0.1', 0), Quiet)
        context = ssl.SSLContext(ssl.PROTOCOL_TLS_SERVER)
        context.load_cert_chain(cert, key)
        server.socket = context.wrap_socket(server.socket, server_side=True)
        threading.Thread(target=server.serve_forever, daemon=True).start()
        url = 'https://127.0.0.1:%d/secret.txt' % server.server_address[1]
        env = dict(os.environ, TMPDIR=scratch, XDG_CONFIG_HOME=os.path.join(scratch, 'config'))
        env.pop('MARQUEE_CA_BUNDLE', None)
        failures = []
        out = os.path.join(scratch, 'plain.txt')
        got = subprocess.run([fetch, url, out], env=env, stdout=subprocess.PIPE, timeout=30).stdout.decode().strip()
        if got != 'failed':
            failures.append('without the bundle: %r, expected "failed"' % got)
        env['MARQUEE_CA_BUNDLE'] = cert
        out = os.path.join(scratch, 'trusted.txt')
        got = subprocess.run([fetch, url, out], env=env, stdout=subprocess.PIPE, timeout=30).stdout.decode().strip()
        if got != 'downloaded':
            failures.append('with the bundle: %r, expected "downloaded"' % got)
        elif open(out, 'rb').read() != b'over tls\n':
            failures.append('with the bundle: the file differs')
        server.shutdown()
    for f in failures:
        print('FAIL ' + f)
    return 1 if failures else 0


if __name__ == '__main__':
    sys.exit(main())
