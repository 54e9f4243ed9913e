"""A throwaway certificate authority for the signing tests, made with openssl
in a directory of the test's own: a root CA and the certificates it issues,
as PEM files and PKCS#12 files. Nothing here is kept: the caller removes the
directory, and every key is new for each run."""

import os
import subprocess

# What the issued certificates may be used for (openssl ca -extensions).
PROFILES = """
[ca]
default_ca = throwaway

[throwaway]
dir = {dir}
database = $dir/index.txt
new_certs_dir = $dir
serial = $dir/serial
default_md = sha256
policy = any_name
unique_subject = no
email_in_dn = no
copy_extensions = none

[any_name]
commonName = supplied

[root]
basicConstraints = critical,CA:TRUE
keyUsage = critical,keyCertSign,cRLSign
subjectKeyIdentifier = hash

[code_signing]
basicConstraints = critical,CA:FALSE
keyUsage = critical,digitalSignature
extendedKeyUsage = codeSigning
authorityKeyIdentifier = keyid

[tls_server]
basicConstraints = critical,CA:FALSE
keyUsage = critical,digitalSignature,keyEncipherment
extendedKeyUsage = serverAuth
authorityKeyIdentifier = keyid
"""


def openssl(*args, env=None):
    subprocess.run(["openssl", *args], check=True, stdin=subprocess.DEVNULL,
                   stdout=subprocess.DEVNULL, stderr=subprocess.PIPE, env=env)


class Authority:
    """A root CA named `name` whose files live in `directory`."""

    def __init__(self, directory, name):
        self.directory = directory
        self.state = os.path.join(directory, "ca")
        os.makedirs(self.state)
        with open(os.path.join(self.state, "index.txt"), "w", encoding="ascii"):
            pass
        with open(os.path.join(self.state, "serial"), "w", encoding="ascii") as file:
            file.write("1000\n")
        self.config = os.path.join(directory, "ca.cnf")
        with open(self.config, "w", encoding="ascii") as file:
            file.write(PROFILES.format(dir=self.state))
        self.key = os.path.join(directory, "root.key")
        self.cert = os.path.join(directory, "root.pem")
        openssl("req", "-x509", "-newkey", "rsa:2048", "-noenc", "-keyout", self.key,
                "-out", self.cert, "-days", "2", "-subj", f"/CN={name}",
                "-config", self.config, "-extensions", "root")

    def issue(self, file_name, common_name, profile, *, start=None, end=None):
        """A key and a certificate for it with `profile`'s usages, valid from
        now for a day or from `start` to `end` (YYYYMMDDHHMMSSZ). Returns the
        PEM certificate and key paths."""
        key = os.path.join(self.directory, f"{file_name}.key")
        request = os.path.join(self.directory, f"{file_name}.csr")
        cert = os.path.join(self.directory, f"{file_name}.pem")
        openssl("req", "-newkey", "rsa:2048", "-noenc", "-keyout", key, "-out", request,
                "-subj", f"/CN={common_name}")
        validity = ["-startdate", start, "-enddate", end] if start else ["-days", "1"]
        openssl("ca", "-batch", "-notext", "-config", self.config, "-cert", self.cert,
                "-keyfile", self.key, "-extensions", profile, *validity, "-in", request,
                "-out", cert)
        return cert, key

    def encrypted(self, key, password):
        """A copy of PEM `key`, encrypted with `password` (AES-256)."""
        path = os.path.splitext(key)[0] + "-encrypted.key"
        env = dict(os.environ, THROWAWAY_PASSWORD=password)
        openssl("pkey", "-in", key, "-out", path, "-aes256", "-passout", "env:THROWAWAY_PASSWORD",
                env=env)
        return path

    def pkcs12(self, cert, key, password):
        """`cert` and `key` (and this root) in a PKCS#12 file protected by
        `password`, which reaches openssl through its environment."""
        path = os.path.splitext(cert)[0] + ".p12"
        env = dict(os.environ, THROWAWAY_PASSWORD=password)
        openssl("pkcs12", "-export", "-inkey", key, "-in", cert, "-certfile", self.cert,
                "-out", path, "-passout", "env:THROWAWAY_PASSWORD", env=env)
        return path
