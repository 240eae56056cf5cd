// The peer a user would otherwise run: a minimal MCP server written with the official
// TypeScript SDK, stateless Streamable HTTP with JSON answers, as the SDK documents it. It
// answers ping and one tool whose result is the text in the file given as its argument (with
// the same document as structured content). Prints its port, serves until standard input ends.
import { readFileSync } from "node:fs";
import { createServer } from "node:http";
import { createRequire } from "node:module";

const require = createRequire(new URL("../Tests/ModelContextClient/package.json", import.meta.url));
const { McpServer } = require("@modelcontextprotocol/sdk/server/mcp.js");
const { StreamableHTTPServerTransport } = require("@modelcontextprotocol/sdk/server/streamableHttp.js");

const text = readFileSync(process.argv[2], "utf8");
const document = JSON.parse(text);

function makeServer() {
  const server = new McpServer({ name: "peer", version: "1.0.0" });
  server.registerTool("get_layout", { description: "Return the layout document." }, async () => ({
    content: [{ type: "text", text }],
    structuredContent: document,
  }));
  return server;
}

const http = createServer(async (request, response) => {
  const chunks = [];
  for await (const chunk of request) chunks.push(chunk);
  const body = JSON.parse(Buffer.concat(chunks).toString("utf8"));
  // A server and transport per request, so that request IDs of different clients never collide.
  const server = makeServer();
  const transport = new StreamableHTTPServerTransport({ sessionIdGenerator: undefined, enableJsonResponse: true });
  response.on("close", () => {
    transport.close();
    server.close();
  });
  await server.connect(transport);
  await transport.handleRequest(request, response, body);
});

http.listen(0, "127.0.0.1", () => {
  process.stdout.write(`${http.address().port}\n`);
});
process.stdin.on("end", () => process.exit(0));
process.stdin.resume();
