// The official MCP TypeScript SDK's stdio client, which starts `ovra mcp-relay` as its server
// process: initialises, lists the tools, calls one, and prints what it saw as one JSON line.
//   node RelayClient.mjs <folder with node_modules> <ovra> <address> <tool> <arguments as JSON>
import { pathToFileURL } from 'node:url';
import path from 'node:path';

const [clientFolder, tool, address, toolName, toolArguments] = process.argv.slice(2);
const sdk = path.join(clientFolder, 'node_modules', '@modelcontextprotocol', 'sdk', 'dist', 'esm');
const { Client } = await import(pathToFileURL(path.join(sdk, 'client', 'index.js')).href);
const { StdioClientTransport } = await import(pathToFileURL(path.join(sdk, 'client', 'stdio.js')).href);

const client = new Client({ name: 'ovra-relay-test', version: '1.0.0' });
const transport = new StdioClientTransport({ command: tool, args: ['mcp-relay', address], stderr: 'inherit' });
await client.connect(transport);
const listed = await client.listTools();
const called = await client.callTool({ name: toolName, arguments: JSON.parse(toolArguments) });
console.log(JSON.stringify({
  server: client.getServerVersion(),
  instructions: client.getInstructions() ?? null,
  tools: listed.tools.map((entry) => entry.name),
  call: called,
}));
await client.close();
