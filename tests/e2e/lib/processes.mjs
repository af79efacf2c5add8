// Every process the run starts, in its own process group, stopped when the run ends: normally, on
// failure, on an uncaught error or on a signal.
import { spawn } from "node:child_process";

const groups = new Set();

export function startProcess(command, args, options = {}) {
  const child = spawn(command, args, { ...options, detached: true });
  groups.add(child.pid);
  const exited = new Promise((resolve) => {
    child.on("exit", (code, signal) => {
      resolve({ code, signal });
    });
    child.on("error", (error) => resolve({ code: null, signal: null, error }));
  });
  child.exited = exited;
  child.stopGroup = () => stopGroup(child.pid);
  return child;
}

export function stopGroup(pid, signal = "SIGKILL") {
  if (pid === undefined) return;
  try {
    process.kill(-pid, signal);
  } catch {
    // already gone
  }
  groups.delete(pid);
}

export function stopAll() {
  for (const pid of [...groups]) stopGroup(pid);
}

let installed = false;
export function stopAllOnExit() {
  if (installed) return;
  installed = true;
  process.on("exit", stopAll);
  for (const signal of ["SIGINT", "SIGTERM", "SIGHUP"]) {
    process.on(signal, () => {
      stopAll();
      process.exit(128 + (signal === "SIGINT" ? 2 : signal === "SIGTERM" ? 15 : 1));
    });
  }
  process.on("uncaughtException", (error) => {
    console.error(error);
    stopAll();
    process.exit(70);
  });
}

// Collects a child's output as text.
export function collect(stream) {
  const chunks = [];
  stream?.on("data", (chunk) => chunks.push(chunk));
  return () => Buffer.concat(chunks).toString("utf8");
}

export async function run(command, args, options = {}) {
  const child = startProcess(command, args, { ...options, stdio: ["ignore", "pipe", "pipe"] });
  const stdout = collect(child.stdout);
  const stderr = collect(child.stderr);
  const { code } = await child.exited;
  groups.delete(child.pid);
  return { code, stdout: stdout(), stderr: stderr() };
}
