// Placeholder until the door front end lands.
int main() { return 0; }
