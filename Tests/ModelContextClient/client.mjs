// The official MCP SDK's client against Ovra's server over Streamable HTTP: initialise, list the
// tools, and call each of them with valid and invalid arguments. The SDK checks every
// structuredContent against the tool's outputSchema.
// Usage: node client.mjs HOST-PROGRAM [--engine]   the test host; --engine: the real engine on a
//                                                  simulated scene instead of the scripted one
//        node client.mjs OVRA --application        the application itself, headless, as a user
//                                                  of its own (temporary XDG folders)
import assert from "node:assert/strict";
import { spawn } from "node:child_process";
import { chmodSync, mkdirSync, mkdtempSync, readFileSync, rmSync, writeFileSync } from "node:fs";
import { createServer, connect } from "node:net";
import { tmpdir } from "node:os";
import { dirname, join } from "node:path";
import { createInterface } from "node:readline";

let sdk;
try {
  sdk = {
    ...(await import("@modelcontextprotocol/sdk/client/index.js")),
    ...(await import("@modelcontextprotocol/sdk/client/streamableHttp.js")),
  };
} catch {
  console.error("The MCP SDK is not installed: run npm ci in Tests/ModelContextClient.");
  process.exit(77);
}

const application = process.argv[3] === "--application";
const realEngine = application || process.argv[3] === "--engine";
// What each scene has on its first display's strip, and which revision the first read shows.
const scene = application
  ? { columns: 2, revision: undefined } // the demo scene: a browser and an editor there
  : realEngine ? { columns: 4, revision: 1 } : { columns: 3, revision: 7 };

const freePort = () => new Promise((resolve) => {
  const probe = createServer().listen(0, "127.0.0.1", () => {
    const { port } = probe.address();
    probe.close(() => resolve(port));
  });
});
const accepts = (port) => new Promise((resolve) => {
  const socket = connect(port, "127.0.0.1", () => { socket.destroy(); resolve(true); });
  socket.once("error", () => resolve(false));
});

// The application with the MCP server switched on, as the settings window would store it.
async function startApplication(program) {
  const home = mkdtempSync(join(tmpdir(), "ovra-client-"));
  const folders = {};
  for (const name of ["run", "config", "data", "state"]) {
    folders[name] = join(home, name);
    mkdirSync(folders[name]);
    chmodSync(folders[name], 0o700);
  }
  const port = await freePort();
  const settings = JSON.stringify({ modelContextServerEnabled: true, modelContextServerPort: port });
  writeFileSync(join(folders.config, "com.tolvanix.Ovra.json"),
    JSON.stringify({ preferences: { data: Buffer.from(settings).toString("base64") } }), { mode: 0o600 });
  const env = { ...process.env, XDG_RUNTIME_DIR: folders.run, XDG_CONFIG_HOME: folders.config,
    XDG_DATA_HOME: folders.data, XDG_STATE_HOME: folders.state, QT_QPA_PLATFORM: "offscreen" };
  const child = spawn(program, ["--headless"], { stdio: ["ignore", "ignore", "inherit"], env });
  const exited = new Promise((resolve) => child.once("exit", resolve));
  for (let attempt = 0; attempt < 500 && !(await accepts(port)); attempt += 1) {
    await new Promise((resolve) => setTimeout(resolve, 20));
  }
  // Quits as a user would, and takes the user's folders along.
  const stop = async () => {
    child.kill("SIGTERM");
    await exited;
    rmSync(home, { recursive: true, force: true });
  };
  return { child, port, stop };
}
async function startHost(program) {
  const child = spawn(program, realEngine ? ["--engine"] : [], { stdio: ["pipe", "pipe", "inherit"] });
  const port = await new Promise((resolve, reject) => {
    createInterface({ input: child.stdout }).once("line", resolve);
    child.once("exit", (code) => reject(new Error(`the host exited with ${code}`)));
  });
  return { child, port, stop: () => child.stdin.end() };
}
const host = application ? await startApplication(process.argv[2]) : await startHost(process.argv[2]);
const port = host.port;

const client = new sdk.Client({ name: "ovra-tests", version: "1.0.0" });
let failures = 0;
let passed = 0;
async function check(name, body) {
  try {
    await body();
    passed += 1;
  } catch (error) {
    failures += 1;
    console.error(`FAILED ${name}:`, error);
  }
}
const text = (result) => result.content[0].text;
const call = (name, args) => client.callTool({ name, arguments: args });

try {
  await client.connect(new sdk.StreamableHTTPClientTransport(new URL(`http://127.0.0.1:${port}/mcp`)));
  if (application) {
    // Until the engine has admitted the demo scene's windows.
    for (let attempt = 0; attempt < 500; attempt += 1) {
      const layout = (await call("get_layout", {})).structuredContent;
      if (layout.displays[0]?.strips[0]?.columns.length === scene.columns) break;
      await new Promise((resolve) => setTimeout(resolve, 20));
    }
  }

  await check("initialize", async () => {
    assert.equal(client.getServerVersion().name, "ovra");
    assert.equal(client.getServerVersion().title, "Ovra");
    assert.deepEqual(client.getServerCapabilities().tools, { listChanged: false });
    assert.match(client.getInstructions(), /^Ovra arranges the windows/);
    if (application) {
      // The bundle the program runs in: Ovra.app/Contents/MacOS/Ovra.
      const information = JSON.parse(readFileSync(join(dirname(dirname(process.argv[2])), "Info.json"), "utf8"));
      assert.equal(typeof information.CFBundleShortVersionString, "string");
      assert.equal(client.getServerVersion().version, information.CFBundleShortVersionString);
    }
  });

  await check("tools/list", async () => {
    const { tools } = await client.listTools();
    assert.deepEqual(tools.map((tool) => tool.name),
      ["get_layout", "set_layout", "update_window", "find_windows", "run_command", "set_management", "get_settings"]);
    assert.equal(tools[4].inputSchema.properties.command.enum.length, 51);
  });

  let document;
  await check("get_layout", async () => {
    const result = await call("get_layout", {});
    assert.equal(result.isError, false);
    document = result.structuredContent;
    // The engine's scene: Safari, two Terminal windows and Music, a column each.
    if (scene.revision !== undefined) assert.equal(document.revision, scene.revision);
    assert.equal(document.displays[0].strips[0].columns.length, scene.columns);
    const framed = await call("get_layout", { include_frames: true });
    assert.ok(framed.structuredContent.displays[0].frame);
    const refused = await call("get_layout", { include_frames: "yes" });
    assert.equal(refused.isError, true);
    assert.equal(text(refused), "include_frames must be true or false.");
  });

  await check("set_layout", async () => {
    // A whole document from get_layout goes back as it is.
    const result = await call("set_layout", document);
    assert.equal(result.isError, false, text(result));
    // The real engine counts only a changed arrangement, and this one is unchanged.
    assert.equal(result.structuredContent.revision, realEngine ? document.revision : 8);
    const old = document.revision - 1;
    const stale = await call("set_layout", { revision: old, displays: [] });
    assert.equal(stale.isError, true);
    assert.ok(text(stale).startsWith(`The arrangement has changed since revision ${old}. Nothing was changed.`), text(stale));
    const empty = await call("set_layout", { displays: [{ strips: [{ columns: [{ windows: [] }] }] }] });
    assert.equal(text(empty), "displays[0].strips[0].columns[0].windows must list at least one window.");
  });

  const windows = () => document.displays.flatMap((display) => display.strips)
    .flatMap((strip) => strip.columns).flatMap((column) => column.windows);
  await check("update_window", async () => {
    const first = windows()[0].id;
    const result = await call("update_window", { window_id: first, width: { proportion: 0.5 } });
    assert.equal(result.isError, false, text(result));
    assert.equal(result.structuredContent.displays.length, 1);
    const unknown = await call("update_window", { window_id: 4242 });
    assert.equal(text(unknown), "There is no window with the ID 4242. Call get_layout for the current IDs.");
    const stray = await call("update_window", { window_id: first, colour: "red" });
    assert.equal(text(stray), "colour is not a known argument.");
  });

  await check("find_windows", async () => {
    const result = await call("find_windows", { query: "terminal" });
    const terminals = windows().filter((window) => window.app === "Terminal").map((window) => window.id);
    terminals.sort((a, b) => a - b);
    assert.equal(terminals.length, application ? 1 : 2);
    assert.deepEqual(result.structuredContent.windows.map((window) => window.id), terminals);
    assert.equal(text(await call("find_windows", { query: 5 })), "query must be a string.");
  });

  await check("run_command", async () => {
    const result = await call("run_command", { command: "focus-right" });
    assert.equal(result.isError, false, text(result));
    assert.equal(text(await call("run_command", { command: "toggle-overview" })), "command must be one of the listed commands.");
  });

  await check("set_management", async () => {
    const stopped = await call("set_management", { enabled: false });
    assert.equal(stopped.structuredContent.is_running, false);
    assert.equal(text(await call("run_command", { command: "focus-left" })),
      "Window management is stopped. Call set_management to start it.");
    const started = await call("set_management", { enabled: true });
    assert.equal(started.structuredContent.is_running, true);
    assert.equal(text(await call("set_management", {})), "enabled is required.");
  });

  await check("get_settings", async () => {
    const result = await call("get_settings", {});
    assert.equal(result.structuredContent.inner_gap, 8);
    assert.equal(result.structuredContent.centering_mode, "never");
    assert.ok(Array.isArray(result.structuredContent.shortcuts["focus-left"]));
    assert.equal(text(await call("get_settings", { display: 1 })), "display is not a known argument.");
  });

  await check("unknown tool", async () => {
    await assert.rejects(call("no_such_tool", {}), /Unknown tool: no_such_tool/);
  });

  await check("ping", async () => {
    assert.deepEqual(await client.ping(), {});
  });
} finally {
  await client.close().catch(() => {});
  await host.stop();
}

console.log(`${passed} passed, ${failures} failed`);
process.exit(failures === 0 ? 0 : 1);
