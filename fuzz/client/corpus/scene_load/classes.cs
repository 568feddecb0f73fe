//NxA

Root
{
	Scene
	{
		Camera = "GameCamera"
		{
		}
		Object = "GameScene"
		{
			Directional Light = "PLight"
			{
			}
			Animatable = "1"
			{
				Text = "1"
				{
				}
			}
		}
	}
}
