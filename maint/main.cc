// Placeholder until the maintenance utility lands.
int main() { return 0; }
