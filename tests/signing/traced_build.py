"""A build directory of the project for the signing tests, in which every
configure and build runs under strace, and the check that a password is in
none of what those runs started, printed or left."""

import os
import subprocess

PASSWORD_VARIABLE = "SET_STATIC_IP_SIGN_PASSWORD"
SIGNING_SETTINGS = ("PKCS12", "CERT", "KEY", "PASSWORD_FILE", "TIMESTAMP_URL", "CA_FILE", "TIME")


class TracedBuild:
    """The build directory `path` of the sources `source`, configured like
    the release build described by `options` (source, generator, build_type,
    toolchain, setting), with the toolchain file of `source` that is
    `options.toolchain` of `options.source`. strace logs every program
    started, with its arguments in hex, to files in `trace_dir`."""

    def __init__(self, path, options, trace_dir, source):
        self.path = path
        self.options = options
        self.trace_dir = trace_dir
        self.source = source
        self.toolchain = os.path.join(source, os.path.relpath(options.toolchain, options.source))
        self.signed = os.path.join(path, "signed", "set-static-ip.exe")
        self.traces = []
        self.outputs = []
        os.makedirs(path, exist_ok=True)

    def run(self, command, env=None):
        """Runs `command` with this process's environment less any password
        and SOURCE_DATE_EPOCH, plus `env`."""
        trace = os.path.join(self.trace_dir,
                             f"{os.path.basename(self.path)}-{len(self.traces)}.trace")
        self.traces.append(trace)
        environment = {key: value for key, value in os.environ.items()
                       if key not in (PASSWORD_VARIABLE, "SOURCE_DATE_EPOCH")}
        environment.update(env or {})
        completed = subprocess.run(
            ["strace", "--seccomp-bpf", "-f", "-qq", "-xx", "-s", "65536", "-e", "trace=execve",
             "-e", "signal=none", "-o", trace, *command],
            stdin=subprocess.DEVNULL, capture_output=True, text=True, env=environment)
        self.outputs.append(completed.stdout + completed.stderr)
        return completed

    def configure(self, settings, env=None):
        """Configures with the release build's options, `settings` (NAME:
        value, NAME short for SET_STATIC_IP_SIGN_NAME) and every other
        signing setting empty, so nothing is left from an earlier one."""
        values = {f"SET_STATIC_IP_SIGN_{name}": "" for name in SIGNING_SETTINGS}
        for name, value in settings.items():
            values[name if name.startswith("SET_STATIC_IP_") else
                   f"SET_STATIC_IP_SIGN_{name}"] = value
        options = self.options
        command = ["cmake", "-S", self.source, "-B", self.path, "-G", options.generator,
                   f"-DCMAKE_BUILD_TYPE={options.build_type}",
                   f"-DCMAKE_TOOLCHAIN_FILE={self.toolchain}", "-DSET_STATIC_IP_TESTS=OFF",
                   *(f"-D{setting}" for setting in options.setting),
                   *(f"-D{name}={value}" for name, value in values.items())]
        return self.run(command, env)

    def build(self, target="sign", env=None):
        return self.run(["cmake", "--build", self.path, "--target", target], env)

    def signed_bytes(self):
        with open(self.signed, "rb") as file:
            return file.read()


def password_leaks(build, password):
    """Where `password` shows in `build`: on a traced command line, in an
    output, in a file of its directory. A list of places, never the password."""
    secret = password.encode()
    as_traced = "".join(f"\\x{byte:02x}" for byte in secret)
    places = []
    for trace in build.traces:
        with open(trace, encoding="ascii", errors="replace") as file:
            log = file.read()
        if "execve(" not in log:
            places.append(f"{trace}: strace recorded no program at all")
        elif as_traced in log:
            places.append(f"a command line in {trace}")
    places += [f"the output of run {index}" for index, output in enumerate(build.outputs)
               if password in output]
    for directory, _, files in os.walk(build.path):
        for name in files:
            path = os.path.join(directory, name)
            if not os.path.islink(path):
                with open(path, "rb") as file:
                    if secret in file.read():
                        places.append(path)
    return places
