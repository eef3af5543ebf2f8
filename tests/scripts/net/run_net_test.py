#!/usr/bin/env python3
"""Runs one network script test through marquee-run, on loopback only.

Every run binds 127.0.0.1 (MARQUEE_NET_BIND_ADDRESS) and gets a generated first source that sets
the global NetPort to a port that was free a moment before. Besides the directives of
run_script_test.py, a test may write:
  // server: http             starts a python3 http.server on 127.0.0.1 port 0 over the folder
                              "www" of the run's scratch folder, kept until the run ends; the
                              global HttpPort names its port
  // www: NAME BYTES          a file served by that server (NAME percent-decoded, BYTES a Python
                              bytes expression)
  // peer: FILE.py            a python3 peer beside the test, started with the port as its
                              argument before the run; the run starts once the peer printed a
                              line, and the peer must end with status 0 within 20 s of the run
  // env: NAME=VALUE          the run's environment holds NAME=VALUE
The run's current folder is a scratch folder that also holds the temporary folder (TMPDIR).
"""
import os
import re
import socket
import subprocess
import sys
import tempfile
import urllib.parse

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), '..'))
import run_script_test  # noqa: E402

SETUP = re.compile(r'//\s*(server|www|peer|env):\s?(.*)$')


def free_port():
    with socket.socket(socket.AF_INET, socket.SOCK_STREAM) as s:
        s.bind(('127.0.0.1', 0))
        return s.getsockname()[1]


def main():
    runner, test = sys.argv[1], os.path.abspath(sys.argv[2])
    expected = run_script_test.parse(test)
    steps = []
    with open(test, 'rb') as f:
        for raw in f.read().decode('latin-1').splitlines():
            m = SETUP.search(raw)
            if m:
                steps.append((m.group(1), m.group(2).rstrip()))
    servers = []
    with tempfile.TemporaryDirectory() as scratch:
        www = os.path.join(scratch, 'www')
        tmp = os.path.join(scratch, 'tmp')
        os.makedirs(www)
        os.makedirs(tmp)
        port = free_port()
        globals_src = ['NetPort = %d;' % port]
        peers = []
        try:
            for key, value in steps:
                if key == 'env':
                    name, setting = value.split('=', 1)
                    os.environ[name] = setting
                elif key == 'www':
                    name, data = value.split(' ', 1)
                    with open(os.path.join(www, urllib.parse.unquote(name)), 'wb') as f:
                        f.write(eval(data))
                elif key == 'server' and value == 'http':
                    server = subprocess.Popen(
                        [sys.executable, '-u', '-c',
                         'import http.server, functools, sys\n'
                         'h = functools.partial(http.server.SimpleHTTPRequestHandler, directory=sys.argv[1])\n'
                         'h.func.log_message = lambda *a: None\n'
                         's = http.server.ThreadingHTTPServer(("127.0.0.1", 0), h)\n'
                         'print(s.server_address[1], flush=True)\n'
                         's.serve_forever()\n', www],
                        stdout=subprocess.PIPE)
                    servers.append(server)
                    globals_src.append('HttpPort = %s;' % server.stdout.readline().decode().strip())
                elif key == 'peer':
                    peer = subprocess.Popen([sys.executable, '-u', os.path.join(os.path.dirname(test), value), str(port)],
                                            stdout=subprocess.PIPE, stderr=subprocess.STDOUT)
                    peer.stdout.readline()
                    peers.append((value, peer))
            setup = os.path.join(scratch, 'net_setup.src')
            with open(setup, 'w') as f:
                f.write('\n'.join(globals_src) + '\n')
            os.environ['MARQUEE_NET_BIND_ADDRESS'] = '127.0.0.1'
            os.environ['TMPDIR'] = tmp
            os.environ['XDG_CONFIG_HOME'] = os.path.join(scratch, 'config')
            os.chdir(scratch)
            cmd = [runner] + expected['args'] + ['--dump-globals', '--', test, setup]
            cmd += [os.path.join(os.path.dirname(test), w) for w in expected['with']]
            status = run_script_test.run_and_check(cmd, expected, test, True)
            for name, peer in peers:
                try:
                    out, _ = peer.communicate(timeout=20)
                except subprocess.TimeoutExpired:
                    peer.kill()
                    out, _ = peer.communicate()
                if peer.returncode != 0:
                    print('FAIL %s: peer %s ended with %s' % (test, name, peer.returncode))
                    print(out.decode('latin-1'))
                    status = 1
        finally:
            for _, peer in peers:
                if peer.poll() is None:
                    peer.kill()
                    peer.wait()
            for server in servers:
                server.kill()
                server.wait()
    return status


if __name__ == '__main__':
    sys.exit(main())
