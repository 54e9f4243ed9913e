"""The build's Authenticode signing step, with a throwaway root CA and
certificates it issued (made anew for each run in a private temporary
directory, removed at the end).

    signing_test.py --source DIR --work DIR --unsigned EXE --unsigned-zip ZIP
                    --copy-source DIR --copy-build DIR --generator G
                    --toolchain FILE --build-type T [--setting NAME=VALUE ...]
                    [unittest args]

The signed build is COPY-BUILD, the clean build that release_reproducible
made of COPY-SOURCE (a copy of the sources that is no git checkout, in a
directory named unlike the release build's) and checked to give the release
exe: CTest runs that test first (the fixture release_copy). Configured for
signing, it compiles nothing again, and its linked exe must still be the
release exe, so the sources are compiled once for both checks.

SignedBuild configures that build with a PKCS#12 file, builds it without the
password, then builds the `sign` target with the password in that command's
environment alone, and checks what it makes: install refuses before the
signing step; the signed exe verifies against the throwaway root and against
nothing else once changed, signing again gives the same bytes, install and
zip carry it, the linker's output is the same unsigned exe as the release
build's. CTest's signing_e2e test then runs that signed exe under Wine.
SettingsTable reconfigures the same build directory with a table of good and
bad signing settings, before the signed build is made there. VerifyRelease
runs scripts/verify-release over a table of zips made from the signed
build's (one of them signed again after a change) and the release build's
(UNSIGNED-ZIP, which release_reproducible packed).

Every configure and build runs under strace: the password must be on no
process's command line, and in no output and no file of the build.
"""

import argparse
import base64
import hashlib
import importlib.machinery
import importlib.util
import json
import os
import re
import secrets
import shutil
import struct
import subprocess
import sys
import tempfile
import time
import types
import unittest
import zipfile
import zlib

import pefile

HERE = os.path.dirname(os.path.abspath(__file__))
sys.path.insert(0, HERE)
sys.path.insert(0, os.path.join(HERE, "..", "..", "cmake"))

import release_zips  # noqa: E402
import sbom_fields  # noqa: E402
from throwaway_pki import Authority  # noqa: E402
from traced_build import PASSWORD_VARIABLE, TracedBuild, password_leaks  # noqa: E402

OPTIONS = None  # main() sets it
PKI = None  # setUpModule() sets it

SIGNER = "set-static-ip throwaway signer"
ROOT = "set-static-ip throwaway root"
SIGN_TIME = 1767225600  # 2026-01-01 00:00:00 UTC


class Pki:
    """The throwaway keys and certificates, and the password of the PKCS#12
    files: quotes, a space, a dollar and a semicolon, so a password that
    slipped through a shell or a command line would break or show."""

    def __init__(self, directory):
        self.directory = directory
        self.password = f"throwaway {secrets.token_urlsafe(12)} $HOME '\"; x"
        self.root = Authority(os.path.join(directory, "root"), ROOT)
        self.other_root = Authority(os.path.join(directory, "other"), "another throwaway root")
        issue = self.root.issue
        self.cert, self.key = issue("signer", SIGNER, "code_signing")
        self.p12 = self.root.pkcs12(self.cert, self.key, self.password)
        self.encrypted_key = self.root.encrypted(self.key, self.password)
        self.tls_cert, self.tls_key = issue("tls", "a TLS server", "tls_server")
        self.tls_p12 = self.root.pkcs12(self.tls_cert, self.tls_key, self.password)
        expired, expired_key = issue("expired", "an expired signer", "code_signing",
                                     start="20240101000000Z", end="20240201000000Z")
        self.expired_p12 = self.root.pkcs12(expired, expired_key, self.password)
        self.future_cert, self.future_key = issue("future", "a future signer", "code_signing",
                                                  start="20490101000000Z",
                                                  end="20490201000000Z")
        self.password_file = self.write("password", self.password + "\n")
        # Only the first line is the password.
        self.two_line_password_file = self.write(
            "password-two-lines", self.password + "\nnot part of the password\n")
        self.wrong_password_file = self.write("wrong-password", "not the password\n")

    def write(self, name, text):
        path = os.path.join(self.directory, name)
        with open(os.open(path, os.O_WRONLY | os.O_CREAT | os.O_EXCL, 0o600), "w",
                  encoding="utf-8") as file:
            file.write(text)
        return path


def setUpModule():
    global PKI
    keys = tempfile.mkdtemp(prefix="ssip-signing-keys-")
    unittest.addModuleCleanup(shutil.rmtree, keys, ignore_errors=True)
    PKI = Pki(keys)


def fold(text):
    """CMake wraps long messages: white space folded to one space."""
    return re.sub(r"\s+", " ", text)


def verify(exe, ca):
    return subprocess.run(["osslsigncode", "verify", "-CAfile", ca, "-in", exe],
                          stdin=subprocess.DEVNULL, capture_output=True, text=True)


def signing_time_text(unix):
    """The signing time as osslsigncode prints it, e.g. "Jan  1 00:00:00 2026 GMT"."""
    return time.strftime("%b %e %H:%M:%S %Y GMT", time.gmtime(unix))


def pe_regions(data):
    """File offsets in a PE32+ image: the middle of .text and of .rsrc, and a
    byte of the signer's RSA signature, which ends the PKCS#7 SignedData in
    the certificate table when there is no time stamp. (Not just any byte of
    the table: the copies of certificates there are not signed, and one of
    the root is not even read when the root comes from the CA file.)"""
    pe = struct.unpack_from("<I", data, 0x3C)[0]
    assert data[pe:pe + 4] == b"PE\0\0"
    sections, optional_size = struct.unpack_from("<H12xH", data, pe + 6)
    optional = pe + 24
    assert struct.unpack_from("<H", data, optional)[0] == 0x20B
    table, table_size = struct.unpack_from("<II", data, optional + 112 + 4 * 8)
    regions = {}
    if table_size:
        # WIN_CERTIFICATE: length, revision, type, then the DER SEQUENCE.
        der = table + 8
        assert data[der] == 0x30
        if data[der + 1] < 0x80:
            end = der + 2 + data[der + 1]
        else:
            count = data[der + 1] & 0x7F
            end = der + 2 + count + int.from_bytes(data[der + 2:der + 2 + count], "big")
        regions["signature value"] = end - 128  # of 256 bytes (RSA-2048)
    for index in range(sections):
        header = optional + optional_size + 40 * index
        name = data[header:header + 8].rstrip(b"\0").decode()
        raw_size, raw_offset = struct.unpack_from("<II", data, header + 16)
        if name in (".text", ".rsrc"):
            regions[name] = raw_offset + raw_size // 2
    return regions


def install(build):
    """cmake --install of `build` into a fresh directory: (completed, that directory)."""
    prefix = tempfile.mkdtemp(prefix="ssip-install-")
    unittest.addModuleCleanup(shutil.rmtree, prefix, ignore_errors=True)
    return build.run(["cmake", "--install", build.path, "--prefix", prefix]), prefix


SIGNED_BUILD = None  # signed_build() makes it
TABLE_BUILD = None  # SettingsTable sets it when its rows run where signed_build() will


def signed_build_path():
    """The copy's build, which release_reproducible made and checked."""
    path = OPTIONS.copy_build
    if not os.path.isfile(os.path.join(path, "CMakeCache.txt")):
        raise AssertionError(f"no build of the copy in {path}: release_reproducible makes it "
                             "(ctest runs it before this test)")
    return path


def signed_build():
    """The signed configuration in the copy's build, made once: configured
    with a PKCS#12 file, built without the password, then signed with the
    password in that command's environment alone, as a release is. What it
    saw on the way: whether the build alone signed, and install before the
    signing step."""
    global SIGNED_BUILD
    if SIGNED_BUILD is not None:
        return SIGNED_BUILD
    if TABLE_BUILD is not None:
        # The settings table's rows ran here, the exe built without signing:
        # the configure below starts signing over (it removes the signed exe
        # of any earlier configuration), and the build compiles nothing twice.
        # The traces and outputs of the table's runs stay in the build's, so
        # the password is looked for in those too.
        build = TABLE_BUILD
    else:
        build = TracedBuild(signed_build_path(), OPTIONS, PKI.directory, OPTIONS.copy_source)
    env = {PASSWORD_VARIABLE: PKI.password}
    settings = {"PKCS12": PKI.p12, "CA_FILE": PKI.root.cert, "TIME": str(SIGN_TIME)}
    for step in (lambda: build.configure(settings), lambda: build.build("all")):
        if step().returncode != 0:
            raise AssertionError(f"the signed build failed:\n{build.outputs[-1]}")
    signed_after_build = os.path.exists(build.signed)
    install_before_signing = install(build)
    if build.build("sign", env).returncode != 0:
        raise AssertionError(f"signing failed:\n{build.outputs[-1]}")
    SIGNED_BUILD = types.SimpleNamespace(build=build, env=env,
                                         signed_after_build=signed_after_build,
                                         install_before_signing=install_before_signing,
                                         signed=build.signed_bytes())
    return SIGNED_BUILD


class SignedBuild(unittest.TestCase):
    @classmethod
    def setUpClass(cls):
        made = signed_build()
        cls.build, cls.env, cls.signed = made.build, made.env, made.signed
        cls.signed_after_build = made.signed_after_build
        cls.install_before_signing = made.install_before_signing

    @classmethod
    def install(cls):
        return install(cls.build)

    def test_the_build_signs_nothing_and_install_waits_for_the_sign_step(self):
        self.assertFalse(self.signed_after_build, "the default build made a signed exe")
        completed, prefix = self.install_before_signing
        output = fold(completed.stdout + completed.stderr)
        self.assertNotEqual(completed.returncode, 0, output)
        self.assertIn("no signed exe at", output)
        self.assertIn("build the sign target first", output)
        self.assertFalse(os.path.exists(os.path.join(prefix, "bin", "set-static-ip.exe")))

    def test_install_refuses_a_signed_exe_older_than_the_linked_one(self):
        linked = os.path.join(self.build.path, "set-static-ip.exe")
        was = os.stat(linked)
        signed = os.stat(self.build.signed)
        os.utime(linked, ns=(was.st_atime_ns, signed.st_mtime_ns + 10**9))
        try:
            completed, _ = self.install()
        finally:
            os.utime(linked, ns=(was.st_atime_ns, was.st_mtime_ns))
        output = fold(completed.stdout + completed.stderr)
        self.assertNotEqual(completed.returncode, 0, output)
        self.assertIn("build the sign target again", output)

    def test_signature_verifies_against_the_throwaway_root(self):
        result = verify(self.build.signed, PKI.root.cert)
        self.assertEqual(result.returncode, 0, result.stdout + result.stderr)
        self.assertIn("Signature verification: ok", result.stdout)
        self.assertRegex(result.stdout, r"Message digest algorithm\s*: SHA256")
        self.assertNotRegex(result.stdout, r"Message digest algorithm\s*: (?!SHA256)")
        signer = re.search(r"Signer's certificate:\s*(?:-+\s*)?Signer #0:\s*Subject: (.*)",
                           result.stdout)
        self.assertIsNotNone(signer, result.stdout)
        self.assertEqual(signer.group(1).strip(), f"/CN={SIGNER}")
        self.assertIn(f"Signing time: {signing_time_text(SIGN_TIME)}", result.stdout)
        self.assertIn("Timestamp is not available", result.stdout)
        # Trusted only through the root that issued it.
        other = verify(self.build.signed, PKI.other_root.cert)
        self.assertNotEqual(other.returncode, 0, other.stdout)
        with open(self.build.signed + ".sha256", encoding="ascii") as file:
            self.assertEqual(file.read().split(), [
                subprocess.run(["sha256sum", self.build.signed], capture_output=True,
                               text=True, check=True).stdout.split()[0], "set-static-ip.exe"])

    def test_without_time_stamp_it_stops_verifying_when_the_certificate_expires(self):
        # The throwaway signer is valid for a day and its root for two.
        for hours, verifies in ((1, True), (36, False)):
            with self.subTest(hours=hours):
                result = subprocess.run(
                    ["osslsigncode", "verify", "-CAfile", PKI.root.cert, "-in", self.build.signed,
                     "-time", str(int(time.time()) + hours * 3600)],
                    stdin=subprocess.DEVNULL, capture_output=True, text=True)
                output = result.stdout + result.stderr
                self.assertEqual(result.returncode == 0, verifies, output)
                if not verifies:
                    self.assertIn("certificate has expired", output)

    def test_one_changed_byte_fails_verification(self):
        scratch = tempfile.mkdtemp(prefix="ssip-changed-")
        self.addCleanup(shutil.rmtree, scratch)
        regions = pe_regions(self.signed)
        self.assertEqual(sorted(regions), [".rsrc", ".text", "signature value"])
        # The copy as it is verifies; with one bit of code, of the resources
        # or of the signature itself changed, it does not.
        for region, offset in [("none", None), *sorted(regions.items())]:
            with self.subTest(region=region):
                changed = bytearray(self.signed)
                if offset is not None:
                    changed[offset] ^= 0x01
                path = os.path.join(scratch, f"{region.strip('.').replace(' ', '-')}.exe")
                with open(path, "wb") as file:
                    file.write(changed)
                result = verify(path, PKI.root.cert)
                self.assertEqual(result.returncode == 0, offset is None, result.stdout)
                self.assertEqual("Signature verification: ok" in result.stdout, offset is None)

    def test_signing_again_gives_the_same_bytes(self):
        os.remove(self.build.signed)
        completed = self.build.build("sign", self.env)
        self.assertEqual(completed.returncode, 0, self.build.outputs[-1])
        self.assertIn("Signing set-static-ip.exe", self.build.outputs[-1])
        self.assertEqual(self.build.signed_bytes(), self.signed)

    def test_linked_exe_is_the_unsigned_release_exe(self):
        with open(os.path.join(self.build.path, "set-static-ip.exe"), "rb") as file:
            linked = file.read()
        with open(OPTIONS.unsigned, "rb") as file:
            self.assertEqual(linked, file.read(), "the signing build's linked exe differs "
                             f"from the unsigned release exe {OPTIONS.unsigned}")
        self.assertNotEqual(linked, self.signed)
        result = verify(OPTIONS.unsigned, PKI.root.cert)
        self.assertNotEqual(result.returncode, 0, result.stdout)

    def test_install_and_zip_carry_the_signed_exe(self):
        completed, prefix = self.install()
        self.assertEqual(completed.returncode, 0, self.build.outputs[-1])
        with open(os.path.join(prefix, "bin", "set-static-ip.exe"), "rb") as file:
            self.assertEqual(file.read(), self.signed, "cmake --install took another exe")

        package = os.path.join(self.build.path, "package")
        shutil.rmtree(package, ignore_errors=True)
        completed = self.build.run(
            ["cpack", "-G", "ZIP", "--config", os.path.join(self.build.path, "CPackConfig.cmake")])
        self.assertEqual(completed.returncode, 0, self.build.outputs[-1])
        zips = [name for name in os.listdir(package) if name.endswith(".zip")]
        self.assertEqual(len(zips), 1, zips)
        checked = subprocess.run(["sha256sum", "--check", "--strict", zips[0] + ".sha256"],
                                 cwd=package, capture_output=True, text=True)
        self.assertEqual(checked.returncode, 0, checked.stdout + checked.stderr)
        top = zips[0][:-len(".zip")]
        with zipfile.ZipFile(os.path.join(package, zips[0])) as archive:
            self.assertEqual(archive.read(f"{top}/bin/set-static-ip.exe"), self.signed,
                             "the zip holds another exe")

    def test_password_on_no_command_line_and_in_no_output_or_file(self):
        self.assertEqual(password_leaks(self.build, PKI.password), [])


class SettingsTable(unittest.TestCase):
    """Each row configures the same build directory with its settings and
    environment, then builds the `sign` target, and expects either a
    verified signed exe, or a refusal by the configure or the build step
    with the texts given and no signed exe left at all."""

    def rows(self):
        pki = PKI
        password = {PASSWORD_VARIABLE: pki.password}
        # The last commit as git finds it from the build's sources, as the
        # signing step asks: the copy has no repository of its own, but lies
        # in the build directory of the checkout it was copied from, whose
        # last commit is the commit under test. (Sources outside any
        # repository make the row the refusal that asks for a time.)
        commit = subprocess.run(["git", "-C", self.build.source, "log", "-1", "--format=%ct"],
                                capture_output=True, text=True)
        commit_time = int(commit.stdout) if commit.returncode == 0 else None
        return [
            ("PKCS#12, password from a file",
             {"PKCS12": pki.p12, "PASSWORD_FILE": pki.password_file}, {}, "ok", SIGN_TIME),
            ("PKCS#12, password the first line of a file with two",
             {"PKCS12": pki.p12, "PASSWORD_FILE": pki.two_line_password_file}, {}, "ok",
             SIGN_TIME),
            ("PEM certificate and encrypted key, password the first line of a file with two",
             {"CERT": pki.cert, "KEY": pki.encrypted_key,
              "PASSWORD_FILE": pki.two_line_password_file}, {}, "ok", SIGN_TIME),
            ("PKCS#12, password from the environment",
             {"PKCS12": pki.p12}, password, "ok", SIGN_TIME),
            ("PEM certificate and key", {"CERT": pki.cert, "KEY": pki.key}, {}, "ok", SIGN_TIME),
            ("PEM certificate and encrypted key, password from the environment",
             {"CERT": pki.cert, "KEY": pki.encrypted_key}, password, "ok", SIGN_TIME),
            ("signing time from SOURCE_DATE_EPOCH", {"PKCS12": pki.p12, "TIME": ""},
             dict(password, SOURCE_DATE_EPOCH="1700000000"), "ok", 1700000000),
            ("signing time from the last commit", {"PKCS12": pki.p12, "TIME": ""}, password,
             *(("ok", commit_time) if commit_time else
               ("configure", ["set SET_STATIC_IP_SIGN_TIME"]))),
            ("wrong password in the environment", {"PKCS12": pki.p12},
             {PASSWORD_VARIABLE: "not " + pki.password}, "build",
             ["wrong password in the environment variable SET_STATIC_IP_SIGN_PASSWORD",
              "for SET_STATIC_IP_SIGN_PKCS12"]),
            ("wrong password in the file",
             {"PKCS12": pki.p12, "PASSWORD_FILE": pki.wrong_password_file}, {}, "build",
             ["wrong password in SET_STATIC_IP_SIGN_PASSWORD_FILE"]),
            ("no password", {"PKCS12": pki.p12}, {}, "build",
             ["SET_STATIC_IP_SIGN_PKCS12 needs its password"]),
            ("password in the file and the environment",
             {"PKCS12": pki.p12, "PASSWORD_FILE": pki.password_file}, password, "build",
             ["both SET_STATIC_IP_SIGN_PASSWORD_FILE and the environment variable"]),
            ("TLS server certificate, PKCS#12", {"PKCS12": pki.tls_p12}, password, "build",
             ["SET_STATIC_IP_SIGN_PKCS12", "is not for code signing"]),
            ("TLS server certificate, PEM", {"CERT": pki.tls_cert, "KEY": pki.tls_key}, {},
             "build", ["SET_STATIC_IP_SIGN_CERT", "is not for code signing"]),
            ("expired certificate", {"PKCS12": pki.expired_p12}, password, "build",
             ["SET_STATIC_IP_SIGN_PKCS12", "expired on Feb 1 00:00:00 2024 GMT"]),
            ("certificate not valid yet", {"CERT": pki.future_cert, "KEY": pki.future_key}, {},
             "build", ["SET_STATIC_IP_SIGN_CERT", "is not valid before Jan 1 00:00:00 2049"]),
            ("encrypted key without its password",
             {"CERT": pki.cert, "KEY": pki.encrypted_key}, {}, "build",
             ["SET_STATIC_IP_SIGN_KEY", "cannot be read without a password"]),
            ("encrypted key with a wrong password",
             {"CERT": pki.cert, "KEY": pki.encrypted_key, "PASSWORD_FILE": pki.wrong_password_file},
             {}, "build", ["SET_STATIC_IP_SIGN_KEY", "cannot be read with the password in "
                           "SET_STATIC_IP_SIGN_PASSWORD_FILE"]),
            ("key of another certificate", {"CERT": pki.cert, "KEY": pki.tls_key}, {},
             "build", ["SET_STATIC_IP_SIGN_KEY", "is not the key of SET_STATIC_IP_SIGN_CERT"]),
            ("CA file of another root",
             {"PKCS12": pki.p12, "CA_FILE": pki.other_root.cert}, password, "build",
             ["does not verify against", "(SET_STATIC_IP_SIGN_CA_FILE)"]),
            # Nothing listens on the discard port of the loopback address.
            ("time-stamp server that does not answer",
             {"PKCS12": pki.p12, "TIMESTAMP_URL": "http://127.0.0.1:9/"}, password, "build",
             ["osslsigncode could not sign with SET_STATIC_IP_SIGN_PKCS12",
              "RFC 3161 timestamping failed"]),
            ("missing PKCS#12 file", {"PKCS12": os.path.join(pki.directory, "missing.p12")},
             password, "configure",
             ["SET_STATIC_IP_SIGN_PKCS12 is", "missing.p12\": no such file"]),
            ("missing password file",
             {"PKCS12": pki.p12, "PASSWORD_FILE": os.path.join(pki.directory, "missing")}, {},
             "configure", ["SET_STATIC_IP_SIGN_PASSWORD_FILE is", "no such file"]),
            ("missing key file",
             {"CERT": pki.cert, "KEY": os.path.join(pki.directory, "missing.key")}, {},
             "configure", ["SET_STATIC_IP_SIGN_KEY is", "no such file"]),
            ("certificate without its key", {"CERT": pki.cert}, {}, "configure",
             ["SET_STATIC_IP_SIGN_KEY is empty"]),
            ("PKCS#12 and PEM at once", {"PKCS12": pki.p12, "CERT": pki.cert, "KEY": pki.key},
             password, "configure", ["not both"]),
            ("signing time not a number", {"PKCS12": pki.p12, "TIME": "yesterday"}, password,
             "configure", ["SET_STATIC_IP_SIGN_TIME is \"yesterday\": expected a time"]),
            ("password as a CMake setting",
             {"PKCS12": pki.p12, PASSWORD_VARIABLE: "given-to-cmake"}, {}, "configure",
             ["SET_STATIC_IP_SIGN_PASSWORD must not be a CMake setting"]),
        ]

    @classmethod
    def setUpClass(cls):
        global TABLE_BUILD
        if SIGNED_BUILD is None:
            # Where the signed build will be made: no row changes what the
            # exe is compiled from, so that build then compiles nothing.
            cls.build = TABLE_BUILD = TracedBuild(signed_build_path(), OPTIONS, PKI.directory,
                                                  OPTIONS.copy_source)
        else:
            # The signed build is made and in use: a directory of its own.
            path = os.path.join(OPTIONS.work, "table-build")
            shutil.rmtree(path, ignore_errors=True)
            cls.build = TracedBuild(path, OPTIONS, PKI.directory, OPTIONS.copy_source)
            cls.addClassCleanup(shutil.rmtree, path, ignore_errors=True)

    def test_rows(self):
        build = self.build
        # The exe first, so each row only reconfigures and signs (in the
        # copy's build, already made: nothing to compile).
        for step in (lambda: build.configure({}), lambda: build.build("set-static-ip")):
            self.assertEqual(step().returncode, 0, build.outputs[-1])
        signed_by_key = {}
        for name, settings, env, outcome, expected in self.rows():
            with self.subTest(row=name):
                settings = dict({"CA_FILE": PKI.root.cert, "TIME": str(SIGN_TIME)}, **settings)
                completed = build.configure(settings, env)
                step = "configure"
                if completed.returncode == 0:
                    step = "build"
                    completed = build.build("sign", env)
                output = fold(completed.stdout + completed.stderr)
                if outcome == "ok":
                    self.assertEqual(completed.returncode, 0, output)
                    result = verify(build.signed, PKI.root.cert)
                    self.assertEqual(result.returncode, 0, result.stdout + result.stderr)
                    self.assertIn(f"Subject: /CN={SIGNER}", result.stdout)
                    self.assertIn(f"Signing time: {signing_time_text(expected)}", result.stdout)
                    # Same key file and time, whatever way the password
                    # came: the same bytes.
                    key = (settings.get("PKCS12"), settings.get("CERT"), expected)
                    signed_by_key.setdefault(key, build.signed_bytes())
                    self.assertEqual(build.signed_bytes(), signed_by_key[key])
                else:
                    self.assertNotEqual(completed.returncode, 0, output)
                    self.assertEqual(step, outcome, output)
                    for text in expected:
                        self.assertIn(fold(text), output)
                    self.assertFalse(os.path.exists(build.signed), "a signed exe was left")
                    self.assertFalse(os.path.exists(build.signed + ".sha256"))
                signed_dir = os.path.dirname(build.signed)
                if os.path.isdir(signed_dir):
                    self.assertEqual([entry for entry in os.listdir(signed_dir)
                                      if entry.startswith(".signing.")], [],
                                     "a temporary signing directory was left")
        with open(os.path.join(build.path, "CMakeCache.txt"), encoding="utf-8") as file:
            self.assertNotIn("given-to-cmake", file.read())
        self.assertEqual(password_leaks(build, PKI.password), [])


def other_values(values):
    """Built-in values other than `values` (NAME: value, the MAC in upper
    case): the MAC's last byte and the address's last number changed."""
    mac = values["SET_STATIC_IP_TARGET_MAC"]
    address = values["SET_STATIC_IP_ADDRESS"].split(".")
    address[-1] = str((int(address[-1]) + 1) % 256)
    return dict(values, SET_STATIC_IP_TARGET_MAC=f"{mac[:-2]}{int(mac[-2:], 16) ^ 1:02X}",
                SET_STATIC_IP_ADDRESS=".".join(address))


def thumbprint(pem_file):
    """The SHA-1 of a PEM certificate's DER bytes, as Windows shows it."""
    with open(pem_file, encoding="ascii") as file:
        lines = file.read().split("-----BEGIN CERTIFICATE-----")[1].split("-----")[0]
    return hashlib.sha1(base64.b64decode(lines)).hexdigest().upper()


RELEASE_BRANCH, RELEASE_TAG, LATER_TAG = "release", "v-under-test", "v-later"


class VerifyRelease(unittest.TestCase):
    """scripts/verify-release over a table of zips, all made from the signed
    build's and the release build's own: each row's exit status, the texts
    it must print, and how far it goes (builds, clones, or neither: it stops
    before). The first row is the whole one-command path and keeps its
    rebuild; the later rows that get as far as comparing are pointed at that
    rebuild (--rebuild), so the table builds once.

    The source is a repository of the test's own: the commit under test on
    the branch RELEASE_BRANCH, tagged RELEASE_TAG, a later commit tagged
    LATER_TAG (a tag that holds the commit but is not on it), and a commit no
    branch or tag holds any more (its branch deleted), whose CMakeLists.txt
    would touch a marker file. Every command a row plants touches a marker file of
    its own, and no row may leave one; nor may any row print a control or
    format character that the zip carried.

    The other variant's zip is this build's exe under another variant's
    name, with or without an SBOM claiming that variant's values: the exe
    built with one set of values, presented as a build of another."""

    @classmethod
    def setUpClass(cls):
        cls.work = tempfile.mkdtemp(prefix="ssip-verify-")
        cls.addClassCleanup(shutil.rmtree, cls.work, ignore_errors=True)
        cls.build = signed_build().build
        cls.signed_zip = release_zips.cpack(cls.build.path, os.path.join(cls.work, "signed"))
        cls.unsigned_zip = OPTIONS.unsigned_zip
        cls.commit = subprocess.run(["git", "-C", OPTIONS.source, "rev-parse", "HEAD"],
                                    capture_output=True, text=True, check=True).stdout.strip()
        values = dict(setting.split("=", 1) for setting in OPTIONS.setting)
        values["SET_STATIC_IP_TARGET_MAC"] = values["SET_STATIC_IP_TARGET_MAC"].upper()
        cls.values = values
        cls.other = other_values(values)
        version = cls.version = re.fullmatch(r"set-static-ip-(.+)-[0-9A-F]{12}-win64\.zip",
                                             os.path.basename(cls.signed_zip)).group(1)
        digits = cls.other["SET_STATIC_IP_TARGET_MAC"].replace(":", "")
        cls.other_name = f"set-static-ip-{version}-{digits}-win64.zip"
        cls.missing_commit = hashlib.sha1(b"no commit of set-static-ip").hexdigest()
        # The Debian package of the toolchain file's compiler, as dpkg names it.
        with open(OPTIONS.toolchain, encoding="utf-8") as file:
            compiler = re.search(r"^set\(CMAKE_CXX_COMPILER (\S+)\)", file.read(), re.M).group(1)
        owner = subprocess.run(["dpkg", "-S", os.path.realpath(shutil.which(compiler))],
                               capture_output=True, text=True, check=True).stdout
        cls.compiler = owner.split(":")[0]
        cls.compiler_architecture = subprocess.run(
            ["dpkg-query", "-W", "-f=${Architecture}", cls.compiler], capture_output=True,
            text=True, check=True).stdout
        cls.compiler_version = subprocess.run(
            ["dpkg-query", "-W", "-f=${Version}", cls.compiler], capture_output=True, text=True,
            check=True).stdout
        cls.foreign_architecture = "arm64" if cls.compiler_architecture != "arm64" else "amd64"
        cls.markers = os.path.join(cls.work, "markers")
        os.makedirs(cls.markers)
        cls.source = os.path.join(cls.work, "source.git")
        cls.deleted_branch_commit = cls.make_source()
        # A toolchain file in the folder verify-release makes its own
        # temporary directory in, which anyone may write to: three ".." from
        # the clone's cmake/ lead there.
        planted, path = tempfile.mkstemp(prefix="ssip-planted-toolchain-", suffix=".cmake")
        cls.addClassCleanup(os.remove, path)
        with os.fdopen(planted, "w", encoding="utf-8") as file:
            file.write(f'file(TOUCH "{cls.marker("escaped-toolchain")}")\n')
        cls.escaping_toolchain = f"cmake/../../../{os.path.basename(path)}"

    @classmethod
    def marker(cls, name):
        """The file that the command planted by row `name` would make."""
        return os.path.join(cls.markers, name)

    def assert_no_marker(self):
        """No planted command ran; the markers that did appear are removed,
        so that the next row is judged by what it alone did."""
        appeared = sorted(os.listdir(self.markers))
        for name in appeared:
            os.remove(self.marker(name))
        self.assertEqual(appeared, [], "a planted command ran")

    @classmethod
    def make_source(cls):
        """The source repository (bare): the commit under test on
        RELEASE_BRANCH and tagged, a later commit tagged LATER_TAG, and one
        more commit on a branch since deleted, whose CMakeLists.txt touches a
        marker; returns that commit."""
        def git(*args, data=None):
            return subprocess.run(
                ["git", "-C", cls.source, *args], input=data, capture_output=True, check=True,
                env=dict(os.environ, GIT_AUTHOR_NAME="t", GIT_AUTHOR_EMAIL="t@example.invalid",
                         GIT_COMMITTER_NAME="t", GIT_COMMITTER_EMAIL="t@example.invalid"),
            ).stdout.decode().strip()
        subprocess.run(["git", "init", "--quiet", "--bare", f"--initial-branch={RELEASE_BRANCH}",
                        cls.source], check=True)
        git("fetch", "--quiet", "--no-tags", OPTIONS.source, f"{cls.commit}:refs/heads/"
            f"{RELEASE_BRANCH}")
        git("tag", RELEASE_TAG, cls.commit)
        # A commit that carries the tag v<version> builds as a release, any
        # other as a pre-release: the source has the tag where the commit
        # under test has it, so that the rebuild is marked as this build is.
        cls.tags = [RELEASE_TAG]
        release_tag = subprocess.run(
            ["git", "-C", OPTIONS.source, "rev-parse", "--verify", "--quiet",
             f"refs/tags/v{cls.version}^{{commit}}"], capture_output=True, text=True).stdout
        if release_tag.strip() == cls.commit:
            git("tag", f"v{cls.version}", cls.commit)
            cls.tags.append(f"v{cls.version}")
        git("tag", LATER_TAG, git("commit-tree", f"{cls.commit}^{{tree}}", "-p", cls.commit,
                                  "-m", "a later release"))
        lists = git("show", f"{cls.commit}:CMakeLists.txt")
        blob = git("hash-object", "-w", "--stdin", data=(
            f'file(TOUCH "{cls.marker("deleted-branch")}")\n{lists}\n').encode())
        tree = "\n".join(
            re.sub(r"blob [0-9a-f]+(\tCMakeLists\.txt)$", rf"blob {blob}\1", line)
            for line in git("ls-tree", cls.commit).splitlines())
        planted = git("commit-tree", git("mktree", data=tree.encode()), "-p", cls.commit, "-m",
                      "a pull request's commit")
        git("update-ref", "refs/heads/pull-request", planted)
        git("update-ref", "-d", "refs/heads/pull-request")
        return planted

    @staticmethod
    def described(values):
        return ("adapter {SET_STATIC_IP_TARGET_MAC}, address {SET_STATIC_IP_ADDRESS}, "
                "mask {SET_STATIC_IP_MASK}".format(**values))

    def variant(self, name, change=None, zip_name=None, sbom=None):
        """The signed zip unpacked, its tree given to change(), its SBOM to
        sbom(document), packed again as `zip_name` (by default its own)."""
        tree = release_zips.unpack(self.signed_zip, os.path.join(self.work, name))
        if change:
            change(tree)
        if sbom:
            release_zips.edit_sbom(tree, sbom)
        directory = os.path.join(self.work, f"{name}-zip")
        os.makedirs(directory)
        return release_zips.pack(tree, os.path.join(
            directory, zip_name or os.path.basename(self.signed_zip)))

    def text_changed_signed(self):
        """The linker's output with one byte in the middle of .text changed,
        signed with the throwaway key by the build's signing script (made
        once): its path."""
        signed = os.path.join(self.work, "text-changed-signed", "set-static-ip.exe")
        if os.path.exists(signed):
            return signed
        with open(os.path.join(self.build.path, "set-static-ip.exe"), "rb") as file:
            exe = bytearray(file.read())
        exe[pe_regions(bytes(exe))[".text"]] ^= 0x01
        changed = os.path.join(self.work, "text-changed.exe")
        with open(changed, "wb") as file:
            file.write(exe)
        subprocess.run([os.path.join(OPTIONS.source, "cmake", "sign-exe.sh"), "--in", changed,
                        "--out", signed, "--osslsigncode", shutil.which("osslsigncode"),
                        "--openssl", shutil.which("openssl"), "--time", str(SIGN_TIME),
                        "--pkcs12", PKI.p12, "--ca-file", PKI.root.cert],
                       env=dict(os.environ, **{PASSWORD_VARIABLE: PKI.password}), check=True,
                       capture_output=True, stdin=subprocess.DEVNULL)
        return signed

    def text_changed(self):
        """One byte in the middle of .text changed, signed again with the
        throwaway key, the SBOM made again."""
        def change(tree):
            shutil.copyfile(self.text_changed_signed(), os.path.join(tree, release_zips.EXE))
            release_zips.remake_sbom(tree, self.build.path)
        return self.variant("text-changed", change)

    def foreign_signature(self):
        """The linker's output, the genuine one, with a genuine signature of
        the throwaway signer taken from another exe (the one with .text
        changed) attached: a signature that verifies, over another digest.
        The SBOM made again."""
        signature = os.path.join(self.work, "foreign-signature.der")
        attached = os.path.join(self.work, "foreign-signature.exe")
        subprocess.run(["osslsigncode", "extract-signature", "-in", self.text_changed_signed(),
                        "-out", signature], check=True, capture_output=True,
                       stdin=subprocess.DEVNULL)
        # It checks the result against the system's roots, says "Failed" and
        # writes the exe all the same.
        subprocess.run(["osslsigncode", "attach-signature", "-sigin", signature, "-in",
                        os.path.join(self.build.path, "set-static-ip.exe"), "-out", attached],
                       capture_output=True, stdin=subprocess.DEVNULL)

        def change(tree):
            shutil.copyfile(attached, os.path.join(tree, release_zips.EXE))
            release_zips.remake_sbom(tree, self.build.path)
        return self.variant("foreign-signature", change)

    def claims_other_values(self, document):
        document["name"] = self.other_name.removesuffix(".zip")
        for package in document["packages"]:
            for annotation in package.get("annotations", []):
                annotation["comment"] = "\n".join(
                    f"{name}={self.other[name]}" if name in self.other else line
                    for line in annotation["comment"].split("\n")
                    for name in [line.partition("=")[0]])

    def compiler_package(self, document):
        """The SBOM's package of the compiler driver, found by what it says of itself."""
        (package,) = [package for package in document["packages"]
                      if "the compiler driver" in package.get("sourceInfo", "")]
        return package

    def names_a_version_not_installed(self, document):
        """The compiler's package at a version not installed, wherever named."""
        package = self.compiler_package(document)
        named = f"pkg:deb/debian/{package['name']}@{package['versionInfo']}?"
        for each in document["packages"]:
            for reference in each.get("externalRefs", []):
                locator = reference["referenceLocator"]
                reference["referenceLocator"] = locator.replace(
                    named, named.replace("?", "~not.installed?"))
        package["versionInfo"] += "~not.installed"

    def adds_a_launcher(self, document):
        """A setting that would have cmake run a program of the zip's choice."""
        for package in document["packages"]:
            for annotation in package.get("annotations", []):
                annotation["comment"] += "\nCMAKE_CXX_COMPILER_LAUNCHER=/bin/false"

    def names_commit(self, commit):
        def change(document):
            for package in document["packages"]:
                if package["name"] == "set-static-ip":
                    package["sourceInfo"] = f"built from git commit {commit}"
        return change

    @staticmethod
    def records(**values):
        """An SBOM change: the settings `values` recorded instead."""
        def change(document):
            for package in document["packages"]:
                for annotation in package.get("annotations", []):
                    annotation["comment"] = "\n".join(
                        f"{name}={values[name]}" if name in values else line
                        for line in annotation["comment"].split("\n")
                        for name in [line.partition("=")[0]])
        return change

    def planted_build_type(self, row):
        """A build type that closes its quotes and adds a command."""
        return f'Release" COMMAND sh -c "touch {self.marker(row)}" "'

    def names_another_architecture(self, document):
        """The compiler's package at its installed version, but of another
        architecture, wherever named."""
        package = self.compiler_package(document)
        named = f"pkg:deb/debian/{package['name']}@{package['versionInfo']}?arch="
        for each in document["packages"]:
            for reference in each.get("externalRefs", []):
                if reference["referenceLocator"] == named + self.compiler_architecture:
                    reference["referenceLocator"] = named + self.foreign_architecture

    def changed_exe(self):
        """The signed exe with one byte of .text changed (its signature no
        longer over it)."""
        exe = bytearray(signed_build().signed)
        exe[pe_regions(bytes(exe))[".text"]] ^= 0x01
        return bytes(exe)

    def with_members(self, name, members):
        """The signed zip with `members` ((name, bytes) each) before its own."""
        tree = release_zips.unpack(self.signed_zip, os.path.join(self.work, name))
        directory = os.path.join(self.work, f"{name}-zip")
        os.makedirs(directory)
        return release_zips.pack(tree, os.path.join(directory, os.path.basename(self.signed_zip)),
                                 first=members)

    def rewritten(self, name, change):
        """The signed zip's records given to change(entries, top) (a list of
        release_zips.Entry, changed in place) and written again as they are."""
        entries = release_zips.read_records(self.signed_zip)
        change(entries, os.path.basename(self.signed_zip).removesuffix(".zip"))
        directory = os.path.join(self.work, f"{name}-zip")
        os.makedirs(directory)
        return release_zips.write_records(
            os.path.join(directory, os.path.basename(self.signed_zip)), entries)

    @staticmethod
    def starred_upstream(version):
        """`version` with a * at the end of its upstream version."""
        upstream, hyphen, revision = version.rpartition("-")
        return f"{upstream}*{hyphen}{revision}" if hyphen else version + "*"

    @staticmethod
    def with_extra_fields(extra, kind, change):
        """The extra field block `extra` with the data of each field of ID
        `kind` given to change(data), which returns data of that length."""
        out, at = bytearray(), 0
        while at + 4 <= len(extra):
            field, length = struct.unpack_from("<HH", extra, at)
            data = extra[at + 4:at + 4 + length]
            out += extra[at:at + 4] + (change(data) if field == kind else data)
            at += 4 + length
        return bytes(out + extra[at:])

    def packed_otherwise(self, name, owner=None, moment=None):
        """The signed zip with only what another packer's account or clock
        would write changed, in both headers of every member: the user and
        group of the 0x7875 field (`owner`, their numbers), or the times
        (`moment`, Unix seconds: the DOS date and time, the 0x5455 times).
        Every other byte is the genuine zip's."""
        with open(self.signed_zip, "rb") as file:
            genuine = file.read()
        directory = os.path.join(self.work, f"{name}-zip")
        os.makedirs(directory)
        path = os.path.join(directory, os.path.basename(self.signed_zip))
        # The records written again unchanged are the genuine zip.
        release_zips.write_records(path, release_zips.read_records(self.signed_zip))
        with open(path, "rb") as file:
            self.assertEqual(file.read(), genuine, "the zip's records do not read back")

        def owned(data):
            uid_size = data[1]
            gid_size = data[2 + uid_size]
            return (data[:2] + owner[0].to_bytes(uid_size, "little") + bytes([gid_size])
                    + owner[1].to_bytes(gid_size, "little"))

        def timed(data):
            return data[:1] + struct.pack("<I", moment) * ((len(data) - 1) // 4)

        entries = release_zips.read_records(self.signed_zip)
        for entry in entries:
            if owner:
                entry.local_extra = self.with_extra_fields(entry.local_extra, 0x7875, owned)
                entry.central_extra = self.with_extra_fields(entry.central_extra, 0x7875, owned)
            if moment:
                at = time.gmtime(moment)
                dos = struct.pack("<HH", at.tm_hour << 11 | at.tm_min << 5 | at.tm_sec // 2,
                                  (at.tm_year - 1980) << 9 | at.tm_mon << 5 | at.tm_mday)
                entry.local = entry.local[:6] + dos + entry.local[10:]
                entry.central = entry.central[:8] + dos + entry.central[12:]
                entry.local_extra = self.with_extra_fields(entry.local_extra, 0x5455, timed)
                entry.central_extra = self.with_extra_fields(entry.central_extra, 0x5455, timed)
        release_zips.write_records(path, entries)
        with open(path, "rb") as file:
            self.assertNotEqual(file.read(), genuine, "nothing to change")
        return path

    def with_data_after_it(self):
        """The signed zip with a planted script after its end record, which
        Python's zipfile and unzip pass over (a reader that looks at the
        file's end, or runs it, finds it)."""
        with open(self.signed_zip, "rb") as file:
            genuine = file.read()
        directory = os.path.join(self.work, "data-after-zip")
        os.makedirs(directory)
        path = os.path.join(directory, os.path.basename(self.signed_zip))
        with open(path, "wb") as file:
            file.write(genuine + self.planted_exe("data-after"))
        return path

    def names_compiler_as(self, name=None, version=None, architecture=None):
        """An SBOM change: the compiler's package named by another name,
        version or architecture (each a function of its own), wherever named."""
        def change(document):
            package = self.compiler_package(document)
            named = f"pkg:deb/debian/{package['name']}@{package['versionInfo']}?arch="
            for each in document["packages"]:
                for reference in each.get("externalRefs", []):
                    if reference["referenceLocator"] == named + self.compiler_architecture:
                        reference["referenceLocator"] = (
                            f"pkg:deb/debian/{(name or str)(package['name'])}"
                            f"@{(version or str)(package['versionInfo'])}"
                            f"?arch={(architecture or str)(self.compiler_architecture)}")
        return change

    def planted_exe(self, row):
        """What a shape hides as the exe for other readers: a script that
        would touch row's marker if anything ran it."""
        return f"#!/bin/sh\ntouch {self.marker(row)}\n".encode()

    def shadowed(self):
        """A second central directory, reached through ZIP64 records hidden
        in a comment, holds the genuine files; the regular one a planted exe."""
        directory = os.path.join(self.work, "zip64-zip")
        os.makedirs(directory)
        return release_zips.zip64_shadow(self.signed_zip, self.planted_exe("zip64"), os.path.join(
            directory, os.path.basename(self.signed_zip)))

    @staticmethod
    def unicode_path(entry, name):
        """An Info-ZIP Unicode Path extra field (0x7075) naming `name` added
        to both headers of `entry`: unzip and bsdtar take it as the name."""
        data = b"\x01" + struct.pack("<I", zlib.crc32(entry.name)) + name.encode()
        field = struct.pack("<HH", 0x7075, len(data)) + data
        entry.local_extra += field
        entry.central_extra += field

    def renamed_by_unicode_path(self, planted):
        """The exe's entry named `.orig` by a Unicode Path field; with
        `planted`, an entry `bin/.d/` holding the planted exe that the field
        names as the exe."""
        def change(entries, top):
            (exe,) = [entry for entry in entries if entry.name == f"{top}/{release_zips.EXE}"
                      .encode()]
            self.unicode_path(exe, f"{top}/{release_zips.EXE}.orig")
            if planted:
                hidden = release_zips.Entry.stored(f"{top}/bin/.d/",
                                                   self.planted_exe("unicode-path"))
                self.unicode_path(hidden, f"{top}/{release_zips.EXE}")
                entries.append(hidden)
        return change

    @staticmethod
    def added(entry):
        def change(entries, _top):
            entries.append(entry)
        return change

    @staticmethod
    def encrypted(entries, top):
        """README.md marked encrypted (general-purpose flag bit 0) in both headers."""
        (readme,) = [entry for entry in entries if entry.name == f"{top}/README.md".encode()]
        flags = struct.unpack_from("<H", readme.local, 2)[0] | 1
        readme.local = readme.local[:2] + struct.pack("<H", flags) + readme.local[4:]
        readme.central = readme.central[:4] + struct.pack("<H", flags) + readme.central[6:]

    def signature_flipped(self, tree):
        """The signed exe with one byte of its RSA signature changed, and the
        SBOM made again over it (as whoever changed it would)."""
        exe = bytearray(signed_build().signed)
        exe[pe_regions(bytes(exe))["signature value"]] ^= 0x01
        with open(os.path.join(tree, release_zips.EXE), "wb") as file:
            file.write(exe)
        release_zips.remake_sbom(tree, self.build.path)

    def names_package(self, name):
        """An SBOM change: the compiler's package named `name` wherever named."""
        def change(document):
            package = self.compiler_package(document)
            named = f"pkg:deb/debian/{package['name']}@"
            for each in document["packages"]:
                for reference in each.get("externalRefs", []):
                    reference["referenceLocator"] = reference["referenceLocator"].replace(
                        named, f"pkg:deb/debian/{name}@")
        return change

    def held_only_by(self, rebuild, branch, later_tag=None):
        """A copy of the kept rebuild `rebuild` whose sources' clone holds
        the commit on `branch` alone (a name, or a tuple of names: those
        branches), or (None) on no branch or tag at all but for the tag
        `later_tag`, if given, of a later commit: --rebuild's arguments."""
        index = len(os.listdir(self.work))
        bare = os.path.join(self.work, f"holder-{index}.git")
        clone = os.path.join(self.work, f"holder-{index}")
        subprocess.run(["git", "init", "--quiet", "--bare", bare], check=True)
        names = branch if isinstance(branch, tuple) else (branch or "deleted",)
        subprocess.run(["git", "-C", bare, "fetch", "--quiet", "--no-tags", self.source,
                        *(f"{self.commit}:refs/heads/{name}" for name in names)], check=True)
        if later_tag:
            later = subprocess.run(
                ["git", "-C", bare, "commit-tree", f"{self.commit}^{{tree}}", "-p", self.commit,
                 "-m", "a later release"], capture_output=True, text=True, check=True,
                env=dict(os.environ, GIT_AUTHOR_NAME="t", GIT_AUTHOR_EMAIL="t@example.invalid",
                         GIT_COMMITTER_NAME="t", GIT_COMMITTER_EMAIL="t@example.invalid"))
            subprocess.run(["git", "-C", bare, "tag", later_tag, later.stdout.strip()],
                           check=True)
        subprocess.run(["git", "clone", "--quiet", "--no-local", "--no-checkout", bare, clone],
                       check=True)
        if branch is None:
            refs = subprocess.run(["git", "-C", clone, "for-each-ref", "--format=%(refname)"],
                                  capture_output=True, text=True, check=True).stdout.split()
            for ref in refs:
                if ref != f"refs/tags/{later_tag}":
                    subprocess.run(["git", "-C", clone, "update-ref", "-d", "--no-deref", ref],
                                   check=True)
        copy = os.path.join(self.work, f"rebuild-{index}")
        shutil.copytree(rebuild, copy, symlinks=True)
        cache = os.path.join(copy, "CMakeCache.txt")
        with open(cache, encoding="utf-8") as file:
            text = file.read()
        with open(cache, "w", encoding="utf-8") as file:
            file.write(re.sub(r"^CMAKE_HOME_DIRECTORY:INTERNAL=.*$",
                              lambda _: f"CMAKE_HOME_DIRECTORY:INTERNAL={clone}", text,
                              flags=re.M))
        return ["--rebuild", copy]

    def rows(self):
        """(name, zip, arguments, status, texts, how far: "builds", "kept"
        (compares with the first row's rebuild), "clones" or None); arguments
        may be a function of the first row's rebuild that gives them."""
        signed = os.path.basename(self.signed_zip)
        top = signed.removesuffix(".zip")
        held = f"({', '.join(f'tag {tag}' for tag in sorted(self.tags))}, branch {RELEASE_BRANCH})"
        address = self.values["SET_STATIC_IP_ADDRESS"]
        return [
            ("signed zip, the whole path", lambda: self.signed_zip,
             ["--keep", "--source", self.source], 0,
             [f'{signed}: bin/set-static-ip.exe, signed by "CN={SIGNER}" (SHA-1 thumbprint '
              f"{thumbprint(PKI.cert)}), is without its signature the build of commit "
              f"{self.commit} {held} byte for byte, and LICENSE, README.md, "
              "THIRD-PARTY-NOTICES.txt, deploy/SetStaticIp.dsc.ps1, deploy/ansible-tasks.yml, "
              "deploy/intune-detect.ps1, deploy/intune-remediate.ps1, "
              "deploy/intune-uninstall.ps1, deploy/register-tasks.ps1, deploy/startup.cmd, "
              "set-static-ip.spdx.json are the rebuild's; the zip is "
              "the one the source builds, byte for byte"], "builds"),
            ("unsigned zip", lambda: self.unsigned_zip, [], 0,
             [f"bin/set-static-ip.exe (unsigned) is the build of commit {self.commit} {held} "
              "byte for byte"], "kept"),
            ("one byte of .text changed, signed again", self.text_changed, [], 1,
             [f"bin/set-static-ip.exe is not the build of commit {self.commit}: 1 byte "
              "differs, the first at offset", "(in .text), and so does the PE checksum"],
             "kept"),
            ("a second central directory reached through ZIP64 records hidden in a comment",
             self.shadowed, [], 1,
             [f"{signed} is not the zip its source builds: the zip's framing differs from the "
              "rebuild's, first in the central directory's entry of "], "kept"),
            ("a Unicode Path extra field naming the exe another name",
             lambda: self.rewritten("unicode-name", self.renamed_by_unicode_path(False)), [], 1,
             [f"{signed} is not the zip its source builds: the zip's framing differs from the "
              f"rebuild's, first in the local header of {top}/bin/set-static-ip.exe"], "kept"),
            ("only the user and group of every member changed, to 1000:1000",
             lambda: self.packed_otherwise("owner", owner=(1000, 1000)), [], 1,
             [f"{signed} is not the zip its source builds: the zip's framing differs from the "
              "rebuild's, first in the local header of "], "kept"),
            ("only the times of every member changed, to 2038",
             lambda: self.packed_otherwise("times", moment=2145916800), [], 1,
             [f"{signed} is not the zip its source builds: the zip's framing differs from the "
              "rebuild's, first in the local header of "], "kept"),
            ("data after its end record", self.with_data_after_it, [], 1,
             [f"{signed} is not the zip its source builds: the zip's framing differs from the "
              "rebuild's: it goes on after the rebuild's ends"], "kept"),
            ("the genuine exe with a genuine signature of another exe attached",
             self.foreign_signature, [], 1,
             ["bin/set-static-ip.exe: its signature is not over the exe as it is (changed "
              "after signing)"], "kept"),
            ("a signature with one byte flipped",
             lambda: self.variant("signature-flipped", self.signature_flipped), [], 1,
             [f"bin/set-static-ip.exe: its signature does not verify against the certificate "
              f'it carries, "CN={SIGNER}": openssl pkeyutl -verify says ', "so no signer is "
              "named"], "kept"),
            # Each name escaped whole, never read as other names or as main.
            ("the only branch holding the commit named with U+00A0",
             lambda: self.signed_zip, lambda rebuild: self.held_only_by(rebuild, "pr-42\u00a0main"),
             0, [f"{self.commit} (branch pr-42\\xa0main) byte for byte"], "kept"),
            ("the only branches holding the commit named with U+3164 HANGUL FILLER, which "
             "Python calls printable, and with a Cyrillic letter",
             lambda: self.signed_zip, lambda rebuild: self.held_only_by(
                 rebuild, ("pr-42,\u3164tag\u3164v2.1.0,\u3164branch\u3164main", "m\u0430in")), 0,
             [f"{self.commit} (branch m\\u0430in, branch "
              "pr-42,\\u3164tag\\u3164v2.1.0,\\u3164branch\\u3164main) byte for byte"], "kept"),
            ("the commit held by a later commit's tag alone", lambda: self.signed_zip,
             lambda rebuild: self.held_only_by(rebuild, None, "v9.9.9"), 0,
             [f"{self.commit} (later tag v9.9.9) byte for byte"], "kept"),
            ("--rebuild whose clone holds the commit on no branch or tag",
             lambda: self.signed_zip, lambda rebuild: self.held_only_by(rebuild, None), 5,
             ["no branch or tag of its sources' clone", f"holds commit {self.commit}"], None),
            ("renamed to another variant's name",
             lambda: self.variant("renamed", zip_name=self.other_name), [], 3,
             [f"the zip is named {self.other_name}, the SBOM's settings make it {signed} "
              f"({self.described(self.values)})", "nothing was built"], None),
            ("another variant's name and SBOM",
             lambda: self.variant("other-values", zip_name=self.other_name,
                                  sbom=self.claims_other_values), [], 3,
             [f"the exe's own values (its file description) are {self.described(self.values)}; "
              f"the SBOM's are {self.described(self.other)}", "nothing was built"], None),
            ("a package version not installed",
             lambda: self.variant("version", sbom=self.names_a_version_not_installed), [], 4,
             [f"{self.compiler}: the release was built with ", "~not.installed (",
              "this machine has ", "nothing was built"], None),
            ("an SBOM that adds a setting",
             lambda: self.variant("launcher", sbom=self.adds_a_launcher), [], 2,
             ["records settings a release build does not have: CMAKE_CXX_COMPILER_LAUNCHER"],
             None),
            ("a build type carrying a quote and a command, Unix Makefiles",
             lambda: self.variant("quote-make", sbom=self.records(
                 CMAKE_BUILD_TYPE=self.planted_build_type("quote-make"),
                 CMAKE_GENERATOR="Unix Makefiles")), [], 2,
             [f"CMAKE_BUILD_TYPE is {self.planted_build_type('quote-make')!r}: a release "
              "build's is 'Release'",
              "CMAKE_GENERATOR is 'Unix Makefiles': a release build's is 'Ninja'",
              "nothing was cloned or built"], None),
            ("a build type carrying a quote and a command, Ninja",
             lambda: self.variant("quote-ninja", sbom=self.records(
                 CMAKE_BUILD_TYPE=self.planted_build_type("quote-ninja"))), [], 2,
             [f"CMAKE_BUILD_TYPE is {self.planted_build_type('quote-ninja')!r}: a release "
              "build's is 'Release'"], None),
            ("another generator",
             lambda: self.variant("generator", sbom=self.records(CMAKE_GENERATOR="Ninja "
                                                                 "Multi-Config")), [], 2,
             ["CMAKE_GENERATOR is 'Ninja Multi-Config': a release build's is 'Ninja'"], None),
            ("control and bidirectional characters in a built-in value",
             lambda: self.variant("bidi-value", sbom=self.records(
                 SET_STATIC_IP_ADDRESS=f"{address}\u202e\x1b[2J\u2066")), [], 2,
             [f"SET_STATIC_IP_ADDRESS is '{address}\\u202e\\x1b[2J\\u2066': not four decimal "
              "numbers"], None),
            ("a toolchain file outside the sources, in a folder anyone may write to",
             lambda: self.variant("escaping-toolchain", sbom=self.records(
                 CMAKE_TOOLCHAIN_FILE=self.escaping_toolchain)), [], 2,
             [f"CMAKE_TOOLCHAIN_FILE is {self.escaping_toolchain!r}: not a file of the sources",
              "nothing was cloned or built"], None),
            ("a package's installed version, of another architecture",
             lambda: self.variant("architecture", sbom=self.names_another_architecture), [], 4,
             [f"{self.compiler}: the release was built with ",
              f"({self.foreign_architecture}), this machine has ",
              f"({self.compiler_architecture})", "nothing was built"], None),
            ("a Unicode Path extra field naming a folder's data the exe",
             lambda: self.rewritten("unicode-path", self.renamed_by_unicode_path(True)), [], 2,
             [f"{top}/bin/.d/ in {signed} is a folder that holds "], None),
            ("a folder entry holding data",
             lambda: self.rewritten("folder-data", self.added(release_zips.Entry.stored(
                 f"{top}/bin/x/", self.planted_exe("folder-data") + bytes(1024)))), [], 2,
             [f"{top}/bin/x/ in {signed} is a folder that holds "
              f"{len(self.planted_exe('folder-data')) + 1024} bytes"], None),
            ("a folder entry outside the zip's folder",
             lambda: self.rewritten("folder-outside", self.added(
                 release_zips.Entry.stored("../x/", b""))), [], 2,
             [f"../x/ in {signed} is no plain path below the zip's folder"], None),
            ("an encrypted member",
             lambda: self.rewritten("encrypted", self.encrypted), [], 2,
             [f"{top}/README.md in {signed} is encrypted"], None),
            *[(f"a build type CMake cannot take as a value: {build_type}",
               lambda build_type=build_type: self.variant(
                   "rel-bracket", sbom=self.records(CMAKE_BUILD_TYPE=build_type)), [], 2,
               [f"CMAKE_BUILD_TYPE is {build_type!r}: a release build's is 'Release'"], None)
              for build_type in ("Rel]",)],
            *[(f"an SBOM package named {name}",
               lambda name=name, index=index: self.variant(
                   f"package-{index}", sbom=self.names_package(name)), [], 2,
               [f"'{name}': not a Debian package name", "nothing was looked up"], None)
              for index, name in enumerate(("--admindir=/x", "*"))],
            # A valid beginning is not enough: dpkg-query would take gcc-12*
            # as a pattern.
            *[(f"an SBOM naming the compiler's package with a * after its {what}",
               lambda index=index, change=change: self.variant(
                   f"pattern-{index}", sbom=self.names_compiler_as(**change)), [], 2,
               [text, "nothing was looked up"], None)
              for index, (what, change, text) in enumerate((
                  ("name", {"name": lambda name: name + "*"},
                   f"'{self.compiler}*': not a Debian package name"),
                  ("upstream version", {"version": self.starred_upstream},
                   f"{self.compiler} at '{self.starred_upstream(self.compiler_version)}': not "
                   "a Debian version"),
                  ("revision", {"version": lambda version: version + "*"},
                   f"{self.compiler} at '{self.compiler_version}*': not a Debian version"),
                  ("architecture", {"architecture": lambda architecture: architecture + "*"},
                   f"{self.compiler} of '{self.compiler_architecture}*': not a Debian "
                   "architecture")))],
            *[(f"{setting} with a tail", lambda setting=setting, tail=tail: self.variant(
                f"tail-{setting}", sbom=self.records(
                    **{setting: self.values[setting] + tail})), [], 2,
               [f"{setting} is '{self.values[setting] + tail}': {why}"], None)
              for setting, tail, why in (
                  ("SET_STATIC_IP_TARGET_MAC", ":00", "not six bytes"),
                  ("SET_STATIC_IP_ADDRESS", ".1", "not four decimal numbers"),
                  ("SET_STATIC_IP_MASK", ".0", "not a subnet mask"))],
            ("two members of one name, a changed exe first",
             lambda: self.with_members("twice", [(release_zips.EXE, self.changed_exe())]), [],
             2, [f"{top}/bin/set-static-ip.exe is in {signed} twice"], None),
            ("two names differing only in case, a changed exe first",
             lambda: self.with_members("case", [("bin/Set-Static-IP.exe",
                                                 self.changed_exe())]), [], 2,
             [f"{top}/bin/Set-Static-IP.exe and {top}/bin/set-static-ip.exe in {signed} differ "
              "only in case"], None),
            ("a member larger than a release's file, its name reordered by U+202E",
             lambda: self.with_members("large", [("bin/README\u202etxt.exe",
                                                  bytes(16 * 1024 * 1024 + 1))]), [], 2,
             [f"{top}/bin/README\\u202etxt.exe in {signed} is 16777217 bytes, more than a "
              "release's file can be (16 MiB)"], None),
            ("members larger than a release together",
             lambda: self.with_members("larger", [(f"padding-{index}.bin",
                                                   bytes(15 * 1024 * 1024))
                                                  for index in range(5)]), [], 2,
             [f"with {top}/padding-4.bin the files of {signed} come to 78643200 bytes, more "
              "than a release holds (64 MiB)"], None),
            ("commit not in the source",
             lambda: self.variant("commit", sbom=self.names_commit(self.missing_commit)),
             ["--source", OPTIONS.source], 5,
             [f"the release was built from commit {self.missing_commit}, which no branch or tag "
              f"of {OPTIONS.source} holds"], "clones"),
            ("a commit held only by a deleted branch",
             lambda: self.variant("deleted-branch",
                                  sbom=self.names_commit(self.deleted_branch_commit)),
             ["--source", self.source], 5,
             [f"the release was built from commit {self.deleted_branch_commit}, which no "
              f"branch or tag of {self.source} holds, so nothing of it was read or built"],
             "clones"),
        ]

    def test_the_sbom_step_takes_settings_as_values(self):
        """The SBOM step, which verify-release runs over its rebuild
        (write-sbom.cmake), in a build configured with a build type holding
        CMake's own syntax: the SBOM records it as it is and nothing runs; a
        line break, which would read back as a setting of its own (here a
        compiler launcher), is refused, also as the value's first character."""
        tree = os.path.join(self.work, "sbom-step-tree")
        os.makedirs(os.path.join(tree, "bin"))
        shutil.copyfile(OPTIONS.unsigned, os.path.join(tree, release_zips.EXE))
        rows = [
            # the build type; None: recorded as it is, else the refusal
            (self.planted_build_type("sbom-step"), None),
            ('Release ) ]=] ]] ${CMAKE_COMMAND} $ENV{HOME} @SSIP_PYTHON@ ;x \\ "', None),
            # Ending as the closing bracket would begin: "]", or "]=" when
            # the value's "]]" calls for a bracket with one "=".
            ("Rel]", None),
            ("Release ]] ]=", None),
            ("Release\nCMAKE_CXX_COMPILER_LAUNCHER=/usr/bin/touch", "holds a line break"),
            ("\nRelease", "holds a line break"),
        ]
        spent = 0
        for build_type, refusal in rows:
            with self.subTest(build_type=build_type):
                # One build directory configured again for each row (a fresh
                # one costs the compiler's checks), until a line break in the
                # build type breaks its cache for the next configure: the
                # next row then takes a new one.
                build = os.path.join(self.work, f"sbom-step-build-{spent}")
                if re.search(r"[\r\n]", build_type):
                    spent += 1
                configured = subprocess.run(
                    ["cmake", "-S", OPTIONS.source, "-B", build, "-G", OPTIONS.generator,
                     f"-DCMAKE_TOOLCHAIN_FILE={OPTIONS.toolchain}", "-DSET_STATIC_IP_TESTS=OFF",
                     *(f"-D{setting}" for setting in OPTIONS.setting),
                     f"-DCMAKE_BUILD_TYPE={build_type}"],
                    capture_output=True, text=True, stdin=subprocess.DEVNULL)
                self.assertEqual(configured.returncode, 0, configured.stdout + configured.stderr)
                sbom = os.path.join(tree, release_zips.SBOM)
                if os.path.exists(sbom):
                    os.remove(sbom)
                written = subprocess.run(
                    ["cmake", f"-DCMAKE_INSTALL_PREFIX={tree}", "-P",
                     os.path.join(build, "write-sbom.cmake")], capture_output=True, text=True,
                    stdin=subprocess.DEVNULL, env=dict(os.environ, SOURCE_DATE_EPOCH="0"))
                output = written.stdout + written.stderr
                self.assert_no_marker()
                if refusal is None:
                    self.assertEqual(written.returncode, 0, output)
                    with open(sbom, encoding="utf-8") as file:
                        recorded = sbom_fields.settings(json.load(file))
                    self.assertEqual(recorded["CMAKE_BUILD_TYPE"], build_type)
                    self.assertEqual(sorted(recorded), sorted(
                        ["CMAKE_BUILD_TYPE", "CMAKE_GENERATOR", "CMAKE_TOOLCHAIN_FILE",
                         *self.values]))
                else:
                    self.assertNotEqual(written.returncode, 0, output)
                    self.assertIn(refusal, output)
                    self.assertFalse(os.path.exists(sbom))

    def test_what_signing_changed_is_put_back(self):
        """verify-release's unsign() over exes signed with the throwaway key
        and the signature removed in several ways: the linker's output comes
        back byte for byte, or the change that is not signing's is refused.
        One linker output ends off an eight-byte boundary, so that signing
        pads it; its PE checksum is pefile's."""
        loader = importlib.machinery.SourceFileLoader(
            "verify_release", os.path.join(OPTIONS.source, "scripts", "verify-release"))
        tool = importlib.util.module_from_spec(importlib.util.spec_from_loader(loader.name,
                                                                               loader))
        loader.exec_module(tool)
        with open(os.path.join(self.build.path, "set-static-ip.exe"), "rb") as file:
            linked = file.read()
        # The last section three bytes shorter, and the file with it.
        image = pefile.PE(data=linked)
        last = max((section for section in image.sections if section.SizeOfRawData),
                   key=lambda section: section.PointerToRawData)
        odd = bytearray(linked[:-3])
        struct.pack_into("<I", odd, last.get_file_offset() + 16, last.SizeOfRawData - 3)
        struct.pack_into("<I", odd, image.OPTIONAL_HEADER.get_file_offset() + 64,
                         pefile.PE(data=bytes(odd)).generate_checksum())
        self.assertEqual(len(odd) % 8, 5)

        def removed(signed, _table):
            path = os.path.join(tempfile.mkdtemp(dir=self.work), "signed.exe")
            with open(path, "wb") as file:
                file.write(signed)
            subprocess.run(["osslsigncode", "remove-signature", "-in", path, "-out",
                            path + ".stripped"], check=True, capture_output=True)
            with open(path + ".stripped", "rb") as stripped:
                return stripped.read()

        def code_changed(signed, table):
            stripped = bytearray(removed(signed, table))
            stripped[pe_regions(signed)[".text"]] ^= 0x01
            return bytes(stripped)

        rows = [
            # name, linker output, the signed exe from the signed one,
            # what is left once the signature is removed, refusal or None
            ("osslsigncode remove-signature", linked, None, removed, None),
            ("the table cut off, the fields as signing left them", linked, None,
             lambda signed, table: signed[:table], None),
            ("padded before the table", bytes(odd), None, removed, None),
            ("code changed besides", linked, None, code_changed,
             "osslsigncode remove-signature changed more than the signature"),
            ("data after the table", linked, lambda signed: signed + bytes(8),
             lambda signed, table: signed[:table], "8 bytes follow its certificate table"),
        ]
        for name, output, after, remove, refusal in rows:
            with self.subTest(row=name):
                unsigned = os.path.join(tempfile.mkdtemp(dir=self.work), "unsigned.exe")
                with open(unsigned, "wb") as file:
                    file.write(output)
                subprocess.run(["osslsigncode", "sign", "-h", "sha256", "-certs", PKI.cert,
                                "-key", PKI.key, "-time", str(SIGN_TIME), "-in", unsigned,
                                "-out", unsigned + ".signed"], check=True, capture_output=True,
                               stdin=subprocess.DEVNULL)
                with open(unsigned + ".signed", "rb") as file:
                    signed = file.read()
                # Data directory 4, the certificate table: a file offset.
                table = pefile.PE(data=signed).OPTIONAL_HEADER.DATA_DIRECTORY[4].VirtualAddress
                self.assertNotEqual(signed[:len(output)], output, "signing changed no field")
                if after:
                    signed = after(signed)
                left = remove(signed, table)
                if refusal is None:
                    self.assertEqual(tool.unsign(signed, left), output)
                else:
                    with self.assertRaises(tool.Stop) as stopped:
                        tool.unsign(signed, left)
                    self.assertIn(refusal, str(stopped.exception))

    def test_rows(self):
        verify_release = os.path.join(OPTIONS.source, "scripts", "verify-release")
        rebuild = None
        for name, make, arguments, status, texts, reach in self.rows():
            with self.subTest(row=name):
                if callable(arguments):
                    # Its own --rebuild, made from the first row's.
                    self.assertIsNotNone(rebuild, "the first row kept no rebuild")
                    arguments = arguments(rebuild)
                elif reach == "kept":
                    self.assertIsNotNone(rebuild, "the first row kept no rebuild")
                    arguments = [*arguments, "--rebuild", rebuild]
                # The whole path runs the script as a reviewer does, by its
                # own first line; the other rows with this Python, Debian's:
                # the python3 first on PATH may be a version manager's shim,
                # which costs a second a start.
                command = [verify_release] if reach == "builds" else [sys.executable,
                                                                      verify_release]
                completed = subprocess.run([*command, *arguments, make()],
                                           capture_output=True, text=True,
                                           stdin=subprocess.DEVNULL)
                output = completed.stdout + completed.stderr
                kept = re.search(r"^verify-release: kept in (\S+):", completed.stderr, re.M)
                if kept:
                    self.addClassCleanup(shutil.rmtree, kept.group(1), ignore_errors=True)
                    rebuild = os.path.join(kept.group(1), "source", "build", "windows")
                self.assert_no_marker()
                self.assertEqual(completed.returncode, status, output)
                for text in texts:
                    self.assertIn(text, output)
                # Printable ASCII only: a letter that looks like another or
                # one that shows as nothing would be no better than a control.
                raw = sorted({f"U+{ord(character):04X}" for character in output
                              if not " " <= character <= "~" and character != "\n"})
                self.assertEqual(raw, [], f"printed unescaped: {output!r}")
                self.assertEqual("verify-release: building" in completed.stderr,
                                 reach == "builds", output)
                self.assertEqual("verify-release: cloning" in completed.stderr,
                                 reach in ("builds", "clones"), output)
                self.assertEqual("with the earlier rebuild" in completed.stderr,
                                 reach == "kept", output)
                if status == 0:
                    self.assertEqual(len(completed.stdout.splitlines()), 1, completed.stdout)
                else:
                    self.assertEqual(completed.stdout, "", "a failure's words go to stderr")


def main():
    global OPTIONS
    parser = argparse.ArgumentParser()
    for name in ("source", "work", "unsigned", "unsigned-zip", "copy-source", "copy-build",
                 "generator", "toolchain", "build-type"):
        parser.add_argument(f"--{name}", required=True)
    parser.add_argument("--setting", action="append", default=[])
    OPTIONS, rest = parser.parse_known_args()
    OPTIONS.work = os.path.abspath(OPTIONS.work)
    unittest.main(argv=[sys.argv[0], "-v", *rest])


if __name__ == "__main__":
    main()
