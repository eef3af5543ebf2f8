#!/usr/bin/env python3
"""Runs one serial-port script test through marquee-run over two pseudo-terminal pairs.

The slaves of the pairs are the ports COM1 and COM2 (MARQUEE_COM1, MARQUEE_COM2); the driver keeps
its own slave descriptors open, so the lines stay up while the script closes and reopens them.
Besides the directives of run_script_test.py, a test may write:
  // peer: FILE.py            a python3 peer beside the test, started before the run with the
                              master descriptors of COM1 and COM2 as its arguments; the run
                              starts once the peer printed a line, and the peer must end with
                              status 0 within 20 s of the run
"""
import os
import re
import subprocess
import sys
import tempfile

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), '..'))
import run_script_test  # noqa: E402

PEER = re.compile(r'//\s*peer:\s?(.*)$')


def main():
    runner, test = sys.argv[1], os.path.abspath(sys.argv[2])
    expected = run_script_test.parse(test)
    with open(test, 'rb') as f:
        peers = [m.group(1).strip() for m in map(PEER.search, f.read().decode('latin-1').splitlines()) if m]
    lines = [os.openpty(), os.openpty()]
    masters = [master for master, _ in lines]
    for number, (_, slave) in enumerate(lines, 1):
        os.environ['MARQUEE_COM%d' % number] = os.ttyname(slave)
    running = []
    status = 1
    with tempfile.TemporaryDirectory() as scratch:
        try:
            for name in peers:
                peer = subprocess.Popen([sys.executable, '-u', os.path.join(os.path.dirname(test), name)] +
                                        [str(fd) for fd in masters],
                                        pass_fds=masters, stdout=subprocess.PIPE, stderr=subprocess.STDOUT)
                peer.stdout.readline()
                running.append((name, peer))
            os.environ['TMPDIR'] = scratch
            os.environ['XDG_CONFIG_HOME'] = os.path.join(scratch, 'config')
            os.chdir(scratch)
            cmd = [runner] + expected['args'] + ['--dump-globals', '--', test]
            cmd += [os.path.join(os.path.dirname(test), w) for w in expected['with']]
            status = run_script_test.run_and_check(cmd, expected, test, True)
            for name, peer in running:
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
            for _, peer in running:
                if peer.poll() is None:
                    peer.kill()
                    peer.wait()
            for master, slave in lines:
                os.close(master)
                os.close(slave)
    return status


if __name__ == '__main__':
    sys.exit(main())
